/*
 * Times turning records into stored text and back with StringHelper::Save and Load, and base64 by
 * itself on 16 KB. The stored text is XML wrapped in base64, so the benchmarks undo the base64
 * when they report the XML's size. Records are filled by arithmetic on the loop index, which gives
 * every run the same data, and are built outside the timed loops. One benchmark also starts a Mono
 * program on the same player record and compares the two times. The main function must set the
 * data path before any benchmark runs, since the password's key and the file passed to Mono go
 * there.
 */
#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/serialization/base64.h"
#include "engine/app/application.h"
#include "framework/core/string_helper.h"
#include "framework/core/testing/sample_records.h"
#include "game/foundation/game_data.h"

namespace {

using Zelvo::DateTime;
using Zelvo::DateTimeKind;
using Zelvo::StringHelper;
using Zelvo::Samples::CardSample;
using Zelvo::Samples::DogSample;
using Zelvo::Samples::RecordSample;

// About 100 KB of XML: a list of 75 dogs with cards, needs and dates, and
// lists of a few hundred numbers, dates and floats.
RecordSample MakeRecord() {
  RecordSample r;
  r.DisplayName = "Benchmark player";
  r.Password = "s3cret & <stuff>";
  for (int i = 0; i < 75; ++i) {
    DogSample d;
    d.id = i;
    d.adopted = i % 3 == 0;
    d.name = "Dog number " + std::to_string(i);
    d.sex = i % 2 ? Zelvo::Samples::Sex::FEMALE : Zelvo::Samples::Sex::MALE;
    d.level = i % 10 + 1;
    for (int c = 0; c < 4; ++c) d.cards.push_back(CardSample{i * 10 + c, c % 2 == 0, c + 1});
    // The divisor starts at 3, so it is never zero, and thirds, sevenths and the like give floats
    // with no short decimal form to write.
    d.feelings = {0.1f * static_cast<float>(i % 10), 1.0f / static_cast<float>(i + 3), i * 0.001};
    d.needs = {Zelvo::Samples::Need::HUNGRY, Zelvo::Samples::Need::DIRTY};
    // The LL suffix matters: by the last dog, 74 * 123'456'789 is about 9.1 billion, too large for
    // a 32-bit int.
    d.lastGift = DateTime(638'000'000'000'000'000 + i * 123'456'789LL, DateTimeKind::Utc);
    d.victories = i * 1000LL;
    r.DogsData.push_back(d);
  }
  // Scatters the numbers over 0 to 999 without repeats, starting 0, 919, 838, because 7919 shares
  // no factor with 1000.
  for (int i = 0; i < 400; ++i) r.ShelterSequence.push_back(i * 7919 % 1000);
  for (int i = 0; i < 200; ++i) r.Dates.push_back(DateTime(637'000'000'000'000'000 + i * 987'654'321LL, DateTimeKind::Utc));
  for (int i = 0; i < 300; ++i) r.Floats.push_back(static_cast<float>(i) / 7.0f);
  r.Created = DateTime(637'500'000'000'000'000, DateTimeKind::Unspecified);
  return r;
}

void BM_CodecSave(benchmark::State& state) {
  RecordSample r = MakeRecord();
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Save(r));
  // Saved once more after the loop, so measuring the size costs no timed work.
  auto xml = Zelvo::Serialization::Base64Decode(StringHelper::Save(r));
  state.counters["xml_bytes"] = static_cast<double>(xml->size());
}
BENCHMARK(BM_CodecSave)->Unit(benchmark::kMicrosecond);

void BM_CodecLoad(benchmark::State& state) {
  // Saved once before the loop, so only loading is timed.
  std::string stored = StringHelper::Save(MakeRecord());
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Load<RecordSample>(stored));
}
BENCHMARK(BM_CodecLoad)->Unit(benchmark::kMicrosecond);

void BM_CodecSaveThenLoad(benchmark::State& state) {
  RecordSample r = MakeRecord();
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Load<RecordSample>(StringHelper::Save(r)));
}
BENCHMARK(BM_CodecSaveThenLoad)->Unit(benchmark::kMicrosecond);


// --- The player record, about 16 KB of XML, password included ---

// A returning player's record: ten dogs, forty cards, the shelter and shop
// sequences and the last matches.
Data::GameData MakePlayerRecord() {
  Data::GameData g;
  g.Username = "walker.of.dogs";
  g.Password = "s3cret & <stuff>";
  g.DisplayName = "Benchmark player";
  g.XPPoints = 123456;
  g.SoftCurrency = 98765;
  g.HardCurrency = 321;
  g.CountryCode = "ES";
  g.currentLanguage = "Spanish";
  g.MasterVolume = 0.75f;
  g.lastDayBonesticks = DateTime(638'400'000'000'000'000, DateTimeKind::Local);
  for (int i = 0; i < 10; ++i) {
    Data::PlayerDogData d(i, "Dog number " + std::to_string(i), i % 10 + 1, i * 3,
                          i % 2 ? EnumKorvane::DogSex::GIRL : EnumKorvane::DogSex::BOY, i * 7,
                          DateTime(638'000'000'000'000'000 + i * 123'456'789LL, DateTimeKind::Utc));
    d.adopted = i % 3 != 2;
    // Runs from -40 for the first dog to 41 for the last, so both signs are passed in.
    d.feelingsState.Love(i * 9 - 40);
    d.feelingsState.touchesToWakeUp = i;
    d.feelingsState.timeLastRefresh = DateTime(638'100'000'000'000'000 + i * 1'000'000LL, DateTimeKind::Local);
    d.healthState.lastFeed = DateTime(638'200'000'000'000'000 + i * 7'000'000LL, DateTimeKind::Utc);
    // Derived from the line above, so lastFeed must be set first.
    d.healthState.lastDrink = d.healthState.lastFeed.AddHours(2.5);
    g.DogsData.push_back(d);
  }
  for (int i = 0; i < 40; ++i) g.CardsData.emplace_back(100 + i, i % 4 != 0, i % 5 + 1);
  for (int i = 0; i < 30; ++i) g.DogShelterSequence.push_back(i * 7 % 10);
  // The remainder is taken before the addition, so the values stay within 100 to 139, the ids
  // given to CardsData: i = 14 gives 100 + 42 % 40 = 102.
  for (int i = 0; i < 20; ++i) g.ShopDogCardSequence.push_back(100 + i * 3 % 40);
  for (int i = 0; i < 20; ++i) g.ShopSkillCardSequence.push_back(140 + i * 7 % 40);
  for (int i = 0; i < 10; ++i) g.LastMatchesPositions.push_back(i % 4 + 1);
  g.LastMatchDate = DateTime(638'390'000'000'000'000, DateTimeKind::Utc);
  return g;
}

void BM_PlayerRecordSaveThenLoad(benchmark::State& state) {
  Data::GameData g = MakePlayerRecord();
  // With argument 0 the record has no password, so the gap between the two cases is what the
  // password costs.
  if (!state.range(0)) g.Password.reset();
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Load<Data::GameData>(StringHelper::Save(g)));
  state.counters["xml_bytes"] = static_cast<double>(StringHelper::DecodeStoredText(StringHelper::Save(g)).size());
}
BENCHMARK(BM_PlayerRecordSaveThenLoad)->ArgName("password")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_Base64Encode16K(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(16 * 1024);
  // The cast keeps the low byte: 7, 138, then 269 becomes 13. As 131 is odd, all 256 byte values
  // appear before the pattern repeats.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(Zelvo::Serialization::Base64Encode(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Base64Encode16K)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode16K(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(16 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const std::string text = Zelvo::Serialization::Base64Encode(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Zelvo::Serialization::Base64Decode(text));
  // Counts the decoded bytes, not the text, which is about a third longer, so the rate compares
  // directly with the encoder's.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Base64Decode16K)->Unit(benchmark::kMicrosecond);

// Side by side in one run: Mono's XmlSerializer and this codec on the same
// record, each Save + Load of the stored text, in alternating rounds; the
// best round of each counts, so a busy machine hurts neither more. The
// reported time is Mono's; the counters give both and their ratio.
void BM_MonoXmlSerializerSideBySide(benchmark::State& state) {
#if defined(GLORP_MONO) && defined(GLORP_MONO_BENCH)
  const Data::GameData g = MakePlayerRecord();
  const std::filesystem::path file = engine::Application::DataPath() / "record_16k.txt";
  // The unnamed stream closes at the end of this statement, so the whole record is in the file
  // before the Mono program is started.
  std::ofstream(file) << StringHelper::Save(g);
  constexpr int kRounds = 3;
  constexpr int kIterations = 1500;
  for (auto _ : state) {
    // The huge starting times lose to any real round in std::min.
    double monoUs = 1e300, glorpUs = 1e300, monoBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
      const std::string command = std::string(GLORP_MONO) + " " + GLORP_MONO_BENCH + " " + file.string() + " " +
                                  std::to_string(kIterations);
      std::FILE* pipe = ::popen(command.c_str(), "r");
      double us = -1;
      char line[256];
      // Every line is tried against both patterns, and one that does not match leaves its variable
      // alone, so the lines may come in any order. If no time is printed, us stays -1 and the
      // check below rejects the round.
      while (pipe && std::fgets(line, sizeof line, pipe)) {
        std::sscanf(line, "us_per_save_load %lf", &us);
        std::sscanf(line, "xml_bytes %lf", &monoBytes);
      }
      // The order matters: pclose is reached only with an open pipe, and it waits for the program
      // and gives its exit status.
      if (!pipe || ::pclose(pipe) != 0 || us <= 0) {
        state.SkipWithError("the Mono program did not run");
        return;
      }
      monoUs = std::min(monoUs, us);
      // This codec on the same record, as many times, after a warm-up as
      // the Mono program has one.
      Data::GameData r = g;
      for (int i = 0; i < kIterations / 10; ++i) r = StringHelper::Load<Data::GameData>(StringHelper::Save(r));
      const auto start = std::chrono::steady_clock::now();
      // Each pass saves what the last one loaded, so no pass can be dropped as unused.
      for (int i = 0; i < kIterations; ++i) r = StringHelper::Load<Data::GameData>(StringHelper::Save(r));
      glorpUs = std::min(glorpUs, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                                          .count() /
                                      kIterations);
    }
    // Manual time is given in seconds, hence the division by a million.
    state.SetIterationTime(monoUs / 1e6);
    state.counters["mono_us"] = monoUs;
    state.counters["glorp_us"] = glorpUs;
    state.counters["times_faster"] = monoUs / glorpUs;
    state.counters["mono_xml_bytes"] = monoBytes;
  }
#else
  state.SkipWithError("Mono was not found when this was built (scripts/setup.sh installs it)");
#endif
}
// One iteration is enough, as the body already repeats 3 rounds of 1500 passes; letting the
// library choose a count could start the Mono program many more times.
BENCHMARK(BM_MonoXmlSerializerSideBySide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The password's device key goes to a folder of this run's own.
  std::string folder = (std::filesystem::temp_directory_path() / "glorp-codec-bench-XXXXXX").string();
  // Replaces the X's inside the string itself, so folder holds the real path from here on.
  if (!::mkdtemp(folder.data())) return 1;
  engine::Application::SetDataPath(folder);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code form does not throw, so a failed clean-up does not turn a finished run into a
  // crash.
  std::filesystem::remove_all(folder, ec);
  return 0;
}
