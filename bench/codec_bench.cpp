#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/serialization/base64.h"
#include "framework/core/serialization/sample_records.h"
#include "framework/core/string_helper.h"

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
    d.feelings = {0.1f * static_cast<float>(i % 10), 1.0f / static_cast<float>(i + 3), i * 0.001};
    d.needs = {Zelvo::Samples::Need::HUNGRY, Zelvo::Samples::Need::DIRTY};
    d.lastGift = DateTime(638'000'000'000'000'000 + i * 123'456'789LL, DateTimeKind::Utc);
    d.victories = i * 1000LL;
    r.DogsData.push_back(d);
  }
  for (int i = 0; i < 400; ++i) r.ShelterSequence.push_back(i * 7919 % 1000);
  for (int i = 0; i < 200; ++i) r.Dates.push_back(DateTime(637'000'000'000'000'000 + i * 987'654'321LL, DateTimeKind::Utc));
  for (int i = 0; i < 300; ++i) r.Floats.push_back(static_cast<float>(i) / 7.0f);
  r.Created = DateTime(637'500'000'000'000'000, DateTimeKind::Unspecified);
  return r;
}

void BM_CodecSave(benchmark::State& state) {
  RecordSample r = MakeRecord();
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Save(r));
  auto xml = Zelvo::Serialization::Base64Decode(StringHelper::Save(r));
  state.counters["xml_bytes"] = static_cast<double>(xml->size());
}
BENCHMARK(BM_CodecSave)->Unit(benchmark::kMicrosecond);

void BM_CodecLoad(benchmark::State& state) {
  std::string stored = StringHelper::Save(MakeRecord());
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Load<RecordSample>(stored));
}
BENCHMARK(BM_CodecLoad)->Unit(benchmark::kMicrosecond);

void BM_CodecSaveThenLoad(benchmark::State& state) {
  RecordSample r = MakeRecord();
  for (auto _ : state) benchmark::DoNotOptimize(StringHelper::Load<RecordSample>(StringHelper::Save(r)));
}
BENCHMARK(BM_CodecSaveThenLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
