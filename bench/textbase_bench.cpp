// Text base throughput: loading an index, looking keys up, decoding lines.
// Run on the largest sample base and on a base as full as the format allows
// (215 passages, near 32767 text bytes), built here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "textbase/builder.h"
#include "textbase/decode.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

struct Base {
  std::filesystem::path folder;
  std::string stem;
  textbase::Dictionary dictionary;
  std::vector<std::string> keys;
  std::size_t text_bytes = 0;
};

Base sample_base() {
  Base base{bench::sample_textbase(), "3P2A", {}, {}, 0};
  base.dictionary = textbase::load_dictionary(base.folder / textbase::kDictionaryFileName);
  return base;
}

// 215 passages of generated prose from a vocabulary of a few hundred words.
Base full_base() {
  Base base{bench::scratch_folder() / "full", "FULL", {}, {}, 0};
  textbase::SourceFile source;
  source.name = "FULL.txt";
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 600; ++i) {
    std::string word;
    for (unsigned n = 3 + next() % 6; n > 0; --n) word += static_cast<char>('a' + next() % 26);
    vocabulary.push_back(word);
  }
  int line_number = 1;
  for (int p = 0; p < textbase::kIndexRoom; ++p) {
    textbase::SourcePassage passage;
    char key[8];
    std::snprintf(key, sizeof key, "K%03d", p);
    passage.key = key;
    passage.header_line = line_number++;
    for (int l = 0; l < 7; ++l) {
      std::string line = "/1xxxxxx";
      while (line.size() < 60) line += " " + vocabulary[next() % (l == 0 ? 600 : 40)];
      line += ".";
      passage.lines.push_back(line);
      passage.line_numbers.push_back(line_number++);
    }
    source.passages.push_back(passage);
  }
  const textbase::BuiltFolder built = textbase::build_text_bases({{base.stem, source}});
  textbase::write_built(built, base.folder);
  base.dictionary = built.dictionary;
  return base;
}

const Base& base_for(int which) {
  static const Base sample = sample_base();
  static const Base full = full_base();
  return which == 0 ? sample : full;
}

void label(benchmark::State& state, const Base& base) { state.SetLabel(base.stem); }

// Every lookup of another base loads its index: two loads an iteration.
void BM_IndexLoad(benchmark::State& state) {
  const Base& base = base_for(static_cast<int>(state.range(0)));
  textbase::TextBase text_base(base.folder);
  for (auto _ : state) {
    text_base.close();
    benchmark::DoNotOptimize(text_base.find_passage(base.stem, "K000"));
  }
  state.SetItemsProcessed(state.iterations());
  label(state, base);
}
BENCHMARK(BM_IndexLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every key of the loaded index, and as many keys it does not hold.
void BM_KeyLookup(benchmark::State& state) {
  const Base& base = base_for(static_cast<int>(state.range(0)));
  textbase::TextBase text_base(base.folder);
  text_base.find_passage(base.stem, "");
  std::vector<std::string> keys;
  for (const auto& entry : text_base.index().entries) {
    keys.push_back(textbase::key_text(entry.key));
    keys.push_back(textbase::key_text(entry.key) + "Z");
  }
  for (auto _ : state) {
    for (const std::string& key : keys) benchmark::DoNotOptimize(text_base.find_passage(base.stem, key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  label(state, base);
}
BENCHMARK(BM_KeyLookup)->Arg(0)->Arg(1);

// Every passage of the base decoded line by line, as the report reads it.
void BM_LineDecoding(benchmark::State& state) {
  const Base& base = base_for(static_cast<int>(state.range(0)));
  textbase::TextBase text_base(base.folder);
  text_base.find_passage(base.stem, "");
  std::vector<textbase::PassageRange> ranges;
  for (const auto& entry : text_base.index().entries) ranges.push_back({entry.first_record, entry.last_record});
  std::int64_t bytes = 0;
  std::int64_t lines = 0;
  for (auto _ : state) {
    for (const auto& range : ranges) {
      textbase::for_each_passage_line(text_base, range, base.dictionary, [&](textbase::DecodedLine&& line) {
        bytes += static_cast<std::int64_t>(line.coded.size());
        ++lines;
        benchmark::DoNotOptimize(line.text.data());
      });
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  label(state, base);
}
BENCHMARK(BM_LineDecoding)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The word dictionary as every report loads it: the sample's WORDS.TXT read
// and split into its entries.
void BM_LoadDictionary(benchmark::State& state) {
  const auto path = bench::sample_textbase() / textbase::kDictionaryFileName;
  for (auto _ : state) benchmark::DoNotOptimize(textbase::load_dictionary(path));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMicrosecond);

// The split alone, from the bytes in memory: the sample's WORDS.TXT, and a
// dictionary as full as its room, 2138 words of 3 to 24 letters.
void BM_ParseDictionary(benchmark::State& state) {
  std::string bytes;
  if (state.range(0) == 0) {
    bytes = bench::read_file(bench::sample_textbase() / textbase::kDictionaryFileName);
  } else {
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int e = 0; e < kDictionarySize; ++e) {
      for (unsigned n = 3 + next() % 22; n > 0; --n) bytes += static_cast<char>('a' + next() % 26);
      bytes += '\n';
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(textbase::parse_dictionary(bytes, "WORDS.TXT"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetLabel(state.range(0) == 0 ? "sample" : "full");
}
BENCHMARK(BM_ParseDictionary)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Placeholder filling of a decoded line with the persons' names.
void BM_FillPlaceholders(benchmark::State& state) {
  const textbase::PlaceholderValues values = {"Eleanor", "Ted", "", "", "Ted", "Eleanor", "", ""};
  const std::string line = "When /1xxxxxx and /2xxxxxx meet, /1xxxxxx listens while /2xxxxxx talks.";
  for (auto _ : state) benchmark::DoNotOptimize(textbase::fill_placeholders(line, values, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPlaceholders);

}  // namespace

}  // namespace affinity
