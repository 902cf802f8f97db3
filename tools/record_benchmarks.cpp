// record-benchmarks: the CPU cost of each record conversion, and of the data-file pass around it,
// apart from the disk. Records come from the sample maker, so texts and numbers have the lengths a
// real file's have.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "converter/conversion_kinds.h"
#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"
#include "engine/convert_data_file.h"
#include "engine/run_steps.h"
#include "records/generators.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "tools/sample_records.h"
#include "upgrader/player_upgrade.h"

using namespace quorvex::testsupport;

namespace quorvex::sample {
namespace {

constexpr std::size_t kPool = 1024;

template <typename Record>
std::vector<Record> pool(Record (*make)(SampleRandom&)) {
  SampleRandom random(1);
  std::vector<Record> records;
  records.reserve(kPool);
  for (std::size_t i = 0; i < kPool; ++i) records.push_back(make(random));
  return records;
}

void BM_ConvertPlayerRecord(benchmark::State& state) {
  auto in = pool(samplePlayerV17);
  auto out = std::make_unique<PlayerRecordV18>();
  RandomGenerator codes;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convertPlayerRecord(in[i++ % kPool], *out, codes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof(PlayerRecordV17)));
}
BENCHMARK(BM_ConvertPlayerRecord);

void BM_RandomCode15(benchmark::State& state) {
  RandomGenerator codes;
  for (auto _ : state) benchmark::DoNotOptimize(randomCode(codes, 15));
}
BENCHMARK(BM_RandomCode15);

void BM_UpgradePlayerRecord(benchmark::State& state) {
  auto in = pool(samplePlayerV19);
  auto out = std::make_unique<PlayerRecordV20>();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(upgradePlayerRecord(in[i++ % kPool], *out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof(PlayerRecordV18)));
}
BENCHMARK(BM_UpgradePlayerRecord);

// The section conversions take the date from the run's dates, which read the host's clock for every
// record, as the runs do.
template <typename In, typename Out>
void sectionBenchmark(benchmark::State& state, In (*make)(SampleRandom&),
                      std::optional<RangeViolation> (*convert)(const In&, Out&, DateSource&)) {
  auto in = pool(make);
  Out out{};
  SystemClock clock;
  ClockDates dates(clock);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(in[i++ % kPool], out, dates));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof(In)));
}

void BM_ConvertMailRecord(benchmark::State& state) { sectionBenchmark(state, sampleMailV17, convertMailRecord); }
BENCHMARK(BM_ConvertMailRecord);

void BM_ConvertQuestRecord(benchmark::State& state) { sectionBenchmark(state, sampleQuestV17, convertQuestRecord); }
BENCHMARK(BM_ConvertQuestRecord);

void BM_ConvertDrinkRecord(benchmark::State& state) { sectionBenchmark(state, sampleDrinkV17, convertDrinkRecord); }
BENCHMARK(BM_ConvertDrinkRecord);

void BM_ConvertMarketRecord(benchmark::State& state) { sectionBenchmark(state, sampleMarketV17, convertMarketRecord); }
BENCHMARK(BM_ConvertMarketRecord);

void BM_ConvertWantedRecord(benchmark::State& state) { sectionBenchmark(state, sampleWantedV17, convertWantedRecord); }
BENCHMARK(BM_ConvertWantedRecord);

void BM_CurrentDateText(benchmark::State& state) {
  SystemClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(currentDateText(clock));
}
BENCHMARK(BM_CurrentDateText);

// The whole player-file pass over an in-memory disk: the pass's own cost per record, on top of the
// conversion, without the host's file system; with the given number of conversion threads.
void BM_PlayerFilePassInMemory(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  const auto threads = static_cast<unsigned>(state.range(1));
  Bytes file(records * sizeof(PlayerRecordV17));
  SampleRandom random(1);
  for (std::size_t k = 0; k < records; ++k) {
    PlayerRecordV17 record = samplePlayerV17(random);
    std::memcpy(file.data() + k * sizeof record, &record, sizeof record);
  }
  auto in = std::make_unique<PlayerRecordV17>();
  auto out = std::make_unique<PlayerRecordV18>();
  RandomGenerator codes;
  for (auto _ : state) {
    state.PauseTiming();
    MemoryDisk disk;
    disk.addFile("DATA\\USERS.DAT", file);
    ScriptedConsole console;
    SystemClock clock;
    Host host{console, disk, clock};
    state.ResumeTiming();
    DataFilePass pass{"DATA\\USERS.DAT", "DATA\\USERS.TMP", recordBytes(*in), recordBytes(*out), {}, PassForm::Player,
                      false, {&kPlayerConversion, &codes, nullptr, threads}};
    benchmark::DoNotOptimize(convertDataFile(host, pass));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PlayerFilePassInMemory)->Args({10000, 1})->Args({10000, 2})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex::sample

BENCHMARK_MAIN();
