#!/usr/bin/python
# SPDX-License-Identifier: MIT
# The module runs the kwelp-xconfig tool on the host and never writes the file itself: the tool
# edits it in place, with every promise it makes about a file it replaces. What a run would change
# is found by running the tool with /dev/stdout as its output. The module writes only the backup,
# and sets the file's attributes as ansible-core's file modules do.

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
  - The tool edits the file in place; the module never writes its text. It learns what a run
    would change by running the tool with C(/dev/stdout) as the output, so check mode and diff
    mode show exactly what a real run writes.
  - The task reports C(changed) exactly when the file's bytes change, the file is created, or
    one of the file's attributes (I(mode), I(owner), I(group), the SELinux fields, I(attributes))
    changes.
  - Where I(path) is a symbolic link, the file it leads to is edited, created and given the
    attributes, and the link stays.
options:
  path:
    description:
      - The configuration file. A relative name is taken from the working directory, and the tool
        is given it whole, so a file named C(-c) is a file, never an option.
    type: path
    default: /etc/X11/xorg.conf
  state:
    description:
      - C(present) leaves the file as the tool's add mode does, with the touchpad driven by
        C(kwelp). A file whose switch is complete is left as it is; what a partial switch lacks
        is done.
      - C(absent) takes the tool's edits out, as C(kwelp-xconfig -r) does. A file without them,
        or no file at all, is left as it is (a link that leads to no file is no file), and where
        there is no file the host needs no tool.
    type: str
    choices: [present, absent]
    default: present
  create:
    description:
      - With I(state=present) and no file at I(path), write a new file holding only the tool's
        three sections, as C(kwelp-xconfig -c) does; where I(path) is a link that leads to no
        file, the file is written where it leads.
      - The file's directory must exist; where it does not, the task fails, in check mode too.
      - An existing file is always edited by the add mode and never replaced, whatever this says.
      - Without it, a missing file fails the task.
    type: bool
    default: false
  backup:
    description:
      - Before changing the file, and only then, keep a copy of the old one beside it, named with
        a time stamp. Its name is returned as C(backup_file).
      - The copy is a new file, readable only by its owner until it carries the old file's owner,
        group, access ACL, times and mode; a name already taken, a link among them, fails the
        task. Where the owner or group cannot be carried over, the copy keeps only the owner's
        permissions.
    type: bool
    default: false
extends_documentation_fragment:
  - ansible.builtin.files
attributes:
  check_mode:
    support: full
    description: Reports the C(changed) that a real run would and writes nothing.
  diff_mode:
    support: full
    description: >-
      Returns the file before and after, and its changed attributes, in check mode too (for a file
      that check mode would create, only its contents).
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
msg:
  description: >-
    What the run did or would do: C(switched), C(switched already), C(switch taken out),
    C(nothing to take out) or C(created).
  returned: success
  type: str
  sample: switched
backup_file:
  description: The copy of the old file, kept because I(backup=true) and the file changed.
  returned: changed and backup
  type: str
  sample: /etc/X11/xorg.conf.12345.2026-12-17@13:00:00~
"""

import errno
import os
import stat
import time

from ansible.module_utils.basic import AnsibleModule

TOOL = "kwelp-xconfig"
PACKAGE = "kwelp-xconfig"
PREVIEW = "/dev/stdout"
ACL_XATTR = "system.posix_acl_access"


def run_tool(module, tool, args):
    """Runs the tool; returns its status, its standard output as bytes and its standard error."""
    rc, out, err = module.run_command([tool] + args, encoding=None)
    return rc, out, err.decode("utf-8", errors="replace").strip()


def fail_with_tool(module, rc, err, **result):
    module.fail_json(msg=err or "%s exited with status %d" % (TOOL, rc), rc=rc, **result)


def edit_args(state, source, target):
    return ([] if state == "present" else ["-r"]) + [source, target]


def is_configured_already(state, rc, err):
    """The add mode's silent status 1: the switch is complete, nothing is left to do."""
    return state == "present" and rc == 1 and not err


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def as_text(data):
    return data.decode("utf-8", errors="replace")


def copy_file(source, dest):
    """Copies the file at source to the new name dest, which must not exist (a link there is not
    followed), carrying the owner, group, access ACL, times and mode over. The copy is mode 0600
    until the mode comes last, so that no one else reads it meanwhile; where the owner or group
    cannot be carried over, it keeps only the owner's permissions. On failure dest is gone and an
    OSError is raised."""
    with open(source, "rb") as f:
        old = os.fstat(f.fileno())
        data = f.read()
        try:
            acl = os.getxattr(f.fileno(), ACL_XATTR)
        except OSError as e:
            if e.errno not in (errno.ENODATA, errno.ENOTSUP):
                raise
            acl = None
    fd = os.open(dest, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        mode = stat.S_IMODE(old.st_mode)
        try:
            os.fchown(fd, old.st_uid, old.st_gid)
        except PermissionError:
            mode &= 0o700
            acl = None
        if acl is not None:
            os.setxattr(fd, ACL_XATTR, acl)
        os.utime(fd, ns=(old.st_atime_ns, old.st_mtime_ns))
        os.fchmod(fd, mode)
        os.fsync(fd)
    except BaseException:
        os.unlink(dest)
        raise
    finally:
        os.close(fd)


def backup(module, path):
    """Copies the file beside itself under ansible-core's backup name; returns that name."""
    dest = "%s.%s.%s" % (path, os.getpid(), time.strftime("%Y-%m-%d@%H:%M:%S~"))
    try:
        copy_file(path, dest)
    except OSError as e:
        module.fail_json(
            msg="Could not make backup of %s to %s: %s" % (path, dest, e.strerror or e),
            changed=False,
        )
    return dest


def find_tool(module, result):
    tool = module.get_bin_path(TOOL, required=False)
    if tool is None:
        module.fail_json(
            msg="%s is not on the host's PATH: install the %s package" % (TOOL, PACKAGE), **result
        )
    return tool


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", default="/etc/X11/xorg.conf"),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            create=dict(type="bool", default=False),
            backup=dict(type="bool", default=False),
        ),
        add_file_common_args=True,
        supports_check_mode=True,
    )
    # Whole, so that the tool never takes a name such as "-c" for an option.
    path = os.path.abspath(module.params["path"])
    state = module.params["state"]
    result = dict(changed=False)

    # A link that leads to no file is no file: the tool's -c writes where it leads.
    if not os.path.exists(path):
        if state == "absent":
            result["msg"] = "nothing to take out"
            before = after = b""
            finish(module, path, result, before, after)
        if not module.params["create"]:
            module.fail_json(msg="%s does not exist; create=true writes a new one" % path, **result)
        directory = os.path.dirname(os.path.realpath(path))
        if not os.path.isdir(directory):
            module.fail_json(
                msg="%s cannot be created: there is no directory %s" % (path, directory), **result
            )
        tool = find_tool(module, result)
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
        result["msg"] = "created"
    else:
        tool = find_tool(module, result)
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
                result["backup_file"] = backup(module, path)
            rc, _, err = run_tool(module, tool, edit_args(state, path, path))
            if rc != 0 and not is_configured_already(state, rc, err):
                fail_with_tool(module, rc, err, **result)
            # What the tool wrote, which is what the task reports.
            after = read_bytes(path)
        result["changed"] = after != before
        if state == "present":
            result["msg"] = "switched" if result["changed"] else "switched already"
        else:
            result["msg"] = "switch taken out" if result["changed"] else "nothing to take out"
    finish(module, path, result, before, after)


def finish(module, path, result, before, after):
    """Sets the file's attributes where it exists (on the file a link leads to), counting them in
    changed as ansible-core's file modules do, and ends the run."""
    attributes_diff = {}
    if os.path.exists(path):
        file_args = module.load_file_common_arguments(module.params, path=os.path.realpath(path))
        if module.set_fs_attributes_if_different(file_args, False, diff=attributes_diff):
            result["changed"] = True
    if module._diff:
        attributes_diff.update(
            before_header="%s (file attributes)" % path, after_header="%s (file attributes)" % path
        )
        result["diff"] = [
            dict(before=as_text(before), after=as_text(after), before_header=path,
                 after_header=path),
            attributes_diff,
        ]
    module.exit_json(**result)


if __name__ == "__main__":
    main()
