// SPDX-License-Identifier: MIT
// Benchmarks of parsing, writing and the two edits over generated documents of growing size,
// each with its complexity fitted against the number of lines.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "config/config_file.h"
#include "document_generator.h"

namespace {

// Reads a string in place, so that the parse is measured without copying its input first.
class StringInput : public std::streambuf {
 public:
  explicit StringInput(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Takes bytes through a buffer of the size a file stream has and drops them, so that the write
// is measured without the file system.
class DiscardOutput : public std::streambuf {
 public:
  DiscardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

 protected:
  int_type overflow(int_type ch) override {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      sputc(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
  }

 private:
  std::array<char, 8192> buffer_;
};

const std::string& documentText(Family family, std::size_t lines) {
  static std::map<std::pair<Family, std::size_t>, std::string> cache;
  auto [it, inserted] = cache.try_emplace({family, lines});
  if (inserted) {
    it->second = generateDocument(family, lines);
  }
  return it->second;
}

ConfigFile parse(const std::string& text) {
  StringInput buffer(text);
  std::istream in(&buffer);
  return ConfigFile(in);
}

std::string write(const ConfigFile& config) {
  std::ostringstream out;
  config.write(out);
  return out.str();
}

// The file that a remove run reads: what an add run wrote, so every kind of mark is in it.
const ConfigFile& addedDocument(Family family, std::size_t lines) {
  static std::map<std::pair<Family, std::size_t>, ConfigFile> cache;
  auto [it, inserted] = cache.try_emplace({family, lines});
  if (inserted) {
    ConfigFile config = parse(documentText(family, lines));
    config.addDriver();
    it->second = parse(write(config));
  }
  return it->second;
}

void finish(benchmark::State& state, std::size_t lines) {
  state.SetComplexityN(static_cast<std::int64_t>(lines));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
}

void BM_Parse(benchmark::State& state, Family family) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  const std::string& text = documentText(family, lines);
  for (auto _ : state) {
    ConfigFile config = parse(text);
    benchmark::DoNotOptimize(config.sections.data());
    state.PauseTiming();  // Freeing the document is not part of the parse.
    config = ConfigFile();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  finish(state, lines);
}

void BM_Write(benchmark::State& state, Family family) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  const ConfigFile config = parse(documentText(family, lines));
  DiscardOutput buffer;
  std::ostream out(&buffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(config.write(out));
  }
  finish(state, lines);
}

// A copy with the room that the parse left in the block list and in each block, as in a run. A
// plain copy has none, so that the first block or line that an edit adds would move a whole list
// in every iteration.
ConfigFile copyWithRoom(const ConfigFile& original) {
  ConfigFile copy;
  copy.sections.reserve(original.sections.capacity());
  for (const ConfigSection& section : original.sections) {
    ConfigSection& block = copy.sections.emplace_back();
    block.name = section.name;
    block.identifier = section.identifier;
    block.lines.reserve(section.lines.capacity());
    block.lines = section.lines;
    block.commentedOut = section.commentedOut;
    block.added = section.added;
  }
  return copy;
}

// Runs `edit` on a fresh copy of `original` in every iteration; only the edit is timed.
template <typename Edit>
void timeEdit(benchmark::State& state, const ConfigFile& original, Edit edit) {
  for (auto _ : state) {
    state.PauseTiming();
    ConfigFile config = copyWithRoom(original);
    state.ResumeTiming();
    edit(config);
    benchmark::DoNotOptimize(config.sections.data());
    state.PauseTiming();
    config = ConfigFile();
    state.ResumeTiming();
  }
}

void BM_AddDriver(benchmark::State& state, Family family) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  timeEdit(state, parse(documentText(family, lines)),
           [](ConfigFile& config) { benchmark::DoNotOptimize(config.addDriver()); });
  finish(state, lines);
}

void BM_RemoveMarked(benchmark::State& state, Family family) {
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  timeEdit(state, addedDocument(family, lines), [](ConfigFile& config) { config.removeMarked(); });
  finish(state, lines);
}

// Every size from a real file's 10^3 lines up to 10^6, ten times apart.
void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
  benchmark->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Parse, mixed, Family::kMixed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Parse, line_added, Family::kLineAdded)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Write, mixed, Family::kMixed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_AddDriver, mixed, Family::kMixed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_AddDriver, big_layout, Family::kBigLayout)->Apply(sizes);
BENCHMARK_CAPTURE(BM_AddDriver, korrindal, Family::kKorrindal)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RemoveMarked, mixed, Family::kMixed)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RemoveMarked, line_added, Family::kLineAdded)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RemoveMarked, section_added, Family::kSectionAdded)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RemoveMarked, big_layout, Family::kBigLayout)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RemoveMarked, korrindal, Family::kKorrindal)->Apply(sizes);

BENCHMARK_MAIN();
