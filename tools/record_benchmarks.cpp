// record-benchmarks: the CPU cost of each record conversion, and of the data-file pass around it,
// apart from the disk. Records come from the sample maker, so texts and numbers have the lengths a
// real file's have.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/convert_data_file.h"
#include "records/generators.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "toolkit/clock.h"
#include "tools/sample_records.h"
#include "upgrader/upgrader_plan.h"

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

// One benchmark for each data file of both programs' plans: its conversion over sample records of its
// old layout, with the run's codes and dates (which read the host's clock for every record, as the
// runs do).
template <typename Files>
void registerConversions(std::string_view program, const ProgramPlan& plan, const Files& declared) {
  std::size_t k = 0;
  forEachDataFile(declared, [&](const auto& file) {
    using Old = typename std::decay_t<decltype(file)>::OldRecord;
    const DataFileRow& row = plan.dataFiles.at(k++);
    const std::string name = "BM_Convert/" + std::string(program) + "/" + std::string(row.names.data.substr(5));
    benchmark::RegisterBenchmark(name.c_str(), [&row](benchmark::State& state) {
      const std::vector<Old> in = pool(sampleRecord<Old>);
      std::vector<std::uint8_t> out(row.conversion->newSize, 0);
      RandomGenerator codes;
      SystemClock clock;
      ClockDates dates(clock);
      ConversionContext context{codes, dates};
      std::size_t i = 0;
      for (auto _ : state) {
        benchmark::DoNotOptimize(
            row.conversion->convert(reinterpret_cast<const std::uint8_t*>(&in[i++ % kPool]), out.data(), context));
        benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof(Old)));
    });
  });
}

void BM_RandomCode15(benchmark::State& state) {
  RandomGenerator codes;
  for (auto _ : state) benchmark::DoNotOptimize(randomCode(codes, 15));
}
BENCHMARK(BM_RandomCode15);

void BM_CurrentDateText(benchmark::State& state) {
  SystemClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(currentDateText(clock));
}
BENCHMARK(BM_CurrentDateText);

// The whole player-file pass over an in-memory disk: the pass's own cost per record, on top of the
// conversion, without the host's file system; with a partner thread (1) or without (0).
void BM_PlayerFilePassInMemory(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  const bool partnerThread = state.range(1) != 0;
  Bytes file(records * sizeof(PlayerRecordV17));
  SampleRandom random(1);
  for (std::size_t k = 0; k < records; ++k) {
    PlayerRecordV17 record = sampleRecord<PlayerRecordV17>(random);
    std::memcpy(file.data() + k * sizeof record, &record, sizeof record);
  }
  // The converter's first data file, as its plan has it.
  const DataFileRow& row = converterPlan().dataFiles.front();
  std::vector<std::uint8_t> carried(row.layouts.newSize, 0);
  RandomGenerator codes;
  for (auto _ : state) {
    state.PauseTiming();
    MemoryDisk disk;
    disk.addFile("DATA\\USERS.DAT", file);
    ScriptedConsole console;
    SystemClock clock;
    Host host{console, disk, clock};
    state.ResumeTiming();
    DataFilePass pass{std::string(row.names.data), std::string(row.names.temporary), row.conversion, row.form,
                      row.layouts.written, carried, &codes, nullptr, RunSettings{partnerThread, kRecordsPerChunk}};
    benchmark::DoNotOptimize(convertDataFile(host, pass));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PlayerFilePassInMemory)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex::sample

int main(int argc, char** argv) {
  using namespace quorvex;
  sample::registerConversions("converter", converterPlan(), kConverterDataFiles);
  sample::registerConversions("upgrader", upgraderPlan(), kUpgraderDataFiles);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
