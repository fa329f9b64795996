#!/usr/bin/python
# SPDX-License-Identifier: MIT
# The module runs the kwelp-xconfig tool on the host and never writes the file itself: the tool
# edits it in place, with every promise it makes about a file it replaces. What a run would change
# is found by running the tool with /dev/stdout as its output.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: kwelp_xconfig
short_description: Switch the touchpad in an xorg.conf to the kwelp driver, or back
version_added: "0.2.0"
description:
  - Runs the C(kwelp-xconfig) tool on the host to switch the touchpad in an X server
    configuration file to the C(kwelp) input driver (I(state=present)), or to take the tool's
    marked edits back out (I(state=absent)).
  - The tool edits the file in place; the module never writes it. It learns what a run would
    change by running the tool with C(/dev/stdout) as the output, so check mode and diff mode show
    exactly what a real run writes.
  - The task reports C(changed) exactly when the file's bytes change or the file is created.
options:
  path:
    description:
      - The configuration file.
    type: path
    default: /etc/X11/xorg.conf
  state:
    description:
      - C(present) leaves the file as the tool's add mode does, with the touchpad driven by
        C(kwelp). A file that is configured already is left as it is.
      - C(absent) takes the tool's edits out, as C(kwelp-xconfig -r) does. A file without them,
        or no file at all, is left as it is.
    type: str
    choices: [present, absent]
    default: present
  create:
    description:
      - With I(state=present) and no file at I(path), write a new file holding only the tool's two
        sections, as C(kwelp-xconfig -c) does.
      - An existing file is always edited by the add mode and never replaced, whatever this says.
      - Without it, a missing file fails the task.
    type: bool
    default: false
  backup:
    description:
      - Before changing the file, and only then, keep a copy of the old one beside it, named with
        a time stamp. Its name is returned as C(backup_file).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Reports the C(changed) that a real run would and writes nothing.
  diff_mode:
    support: full
    description: Returns the file before and after, in check mode too.
requirements:
  - The C(kwelp-xconfig) package installed on the host, also for a run in check mode.
notes:
  - The file and the tool's output are compared as bytes, so a file that is not UTF-8 is judged
    exactly. Only the diff is text, decoded as UTF-8 with every invalid byte shown as U+FFFD.
  - A failure of the tool fails the task with the tool's own message.
  - A file written with I(create=true) and then taken back with I(state=absent) is left empty.
author:
  - kwelp-xconfig maintainers (kwelp-xconfig@example.org)
"""

EXAMPLES = r"""
- name: Drive the touchpad with kwelp, writing a new xorg.conf where there is none
  kwelp.xconfig.kwelp_xconfig:
    create: true

- name: Take the switch back out of another file, keeping a copy of it
  kwelp.xconfig.kwelp_xconfig:
    path: /etc/X11/xorg.conf.d/50-touchpad.conf
    state: absent
    backup: true
"""

RETURN = r"""
backup_file:
  description: The copy of the old file, kept because I(backup=true) and the file changed.
  returned: changed and backup
  type: str
  sample: /etc/X11/xorg.conf.12345.2026-12-17@13:00:00~
"""

import os

from ansible.module_utils.basic import AnsibleModule

TOOL = "kwelp-xconfig"
PACKAGE = "kwelp-xconfig"
PREVIEW = "/dev/stdout"


def run_tool(module, tool, args):
    """Runs the tool; returns its status, its standard output as bytes and its standard error."""
    rc, out, err = module.run_command([tool] + args, encoding=None)
    return rc, out, err.decode("utf-8", errors="replace").strip()


def fail_with_tool(module, rc, err, **result):
    module.fail_json(msg=err or "%s exited with status %d" % (TOOL, rc), rc=rc, **result)


def edit_args(state, source, target):
    return ([] if state == "present" else ["-r"]) + [source, target]


def is_configured_already(state, rc, err):
    """The add mode's silent status 1: the file configures kwelp already."""
    return state == "present" and rc == 1 and not err


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def as_text(data):
    return data.decode("utf-8", errors="replace")


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", default="/etc/X11/xorg.conf"),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            create=dict(type="bool", default=False),
            backup=dict(type="bool", default=False),
        ),
        supports_check_mode=True,
    )
    path = module.params["path"]
    state = module.params["state"]
    result = dict(changed=False)

    tool = module.get_bin_path(TOOL, required=False)
    if tool is None:
        module.fail_json(
            msg="%s is not on the host's PATH: install the %s package" % (TOOL, PACKAGE), **result
        )

    if not os.path.lexists(path):
        if state == "absent":
            module.exit_json(**result)
        if not module.params["create"]:
            module.fail_json(msg="%s does not exist; create=true writes a new one" % path, **result)
        before = b""
        rc, after, err = run_tool(module, tool, ["-c", PREVIEW])
        if rc != 0:
            fail_with_tool(module, rc, err, **result)
        if not module.check_mode:
            rc, _, err = run_tool(module, tool, ["-c", path])
            if rc != 0:
                fail_with_tool(module, rc, err, **result)
            after = read_bytes(path)
        result["changed"] = True
    else:
        # The preview first: a file the tool cannot read fails here, before anything is written.
        rc, after, err = run_tool(module, tool, edit_args(state, path, PREVIEW))
        configured = is_configured_already(state, rc, err)
        if rc != 0 and not configured:
            fail_with_tool(module, rc, err, **result)
        before = read_bytes(path)
        if configured:
            after = before
        if after != before and not module.check_mode:
            if module.params["backup"]:
                result["backup_file"] = module.backup_local(path)
            rc, _, err = run_tool(module, tool, edit_args(state, path, path))
            if rc != 0 and not is_configured_already(state, rc, err):
                fail_with_tool(module, rc, err, **result)
            # What the tool wrote, which is what the task reports.
            after = read_bytes(path)
        result["changed"] = after != before

    if module._diff:
        result["diff"] = dict(
            before=as_text(before), after=as_text(after), before_header=path, after_header=path
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
