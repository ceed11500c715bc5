// The side-by-side comparison: every engine on every workload over the same
// haystacks in one run. Match counts are compared across engines before any
// timing; then a table of throughputs, of each peer's time relative to ours,
// and the geometric mean of those ratios, each figure the median of the
// repetitions. Options: --out=DIR writes the tables and the chart data there;
// --quick times briefly and skips the 16 MB text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/haystack.h"
#include "bench/ours.h"
#include "bench/peers.h"
#include "bench/workloads.h"

namespace {

using bench::Engine;
using bench::Kind;
using bench::Workload;

// Seconds each benchmark runs at least: enough for a steady figure without
// letting the slowest engine on the 16 MB text stretch the run past minutes.
constexpr double kMinSeconds = 0.3;
constexpr double kQuickMinSeconds = 0.05;

struct Haystack {
  std::string label;
  std::string text;
  std::vector<std::string> lines;
  std::size_t line_bytes = 0;
};

// One row of the table: a workload over one haystack.
struct Row {
  std::string label;
  const Workload* workload;
  const Haystack* haystack;
};

// A cell's figures are the median of its repetitions (--benchmark_repetitions),
// so that one disturbed repetition on a shared machine does not set a ratio.
struct Cell {
  double ns_per_iter = 0;
  double bytes_per_second = 0;
  bool timed = false;
  std::string note;  // why it was not timed
  std::vector<double> ns_runs;  // one per repetition
  std::vector<double> bps_runs;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<Row> g_rows;
std::vector<std::string> g_engine_names;
std::map<std::pair<std::string, std::string>, Cell> g_cells;       // (row, engine)
std::map<std::string, std::pair<std::string, std::string>> g_ids;  // benchmark name -> cell
std::vector<std::unique_ptr<Engine>> g_engines;                    // kept for the whole run

std::unique_ptr<Engine> MakeEngine(std::size_t index) {
  if (index == 0) {
    return std::make_unique<bench::OursEngine>();
  }
  auto peers = bench::MakePeers();
  return std::move(peers[index - 1]);
}

std::size_t EngineCount() { return 1 + bench::MakePeers().size(); }

long LineMatches(Engine& engine, const Haystack& haystack) {
  long count = 0;
  for (const std::string& line : haystack.lines) {
    count += engine.Search(line.c_str(), line.size()) == bench::Outcome::kMatch ? 1 : 0;
  }
  return count;
}

long Count(Engine& engine, const Row& row) {
  const Haystack& h = *row.haystack;
  switch (row.workload->kind) {
    case Kind::kFindAll:
      return engine.CountAll(h.text.c_str(), h.text.size(), false);
    case Kind::kFindAllGroups:
      return engine.CountAll(h.text.c_str(), h.text.size(), true);
    case Kind::kLines:
      return LineMatches(engine, h);
    case Kind::kCompile:
      return 0;
  }
  return 0;
}

std::int64_t BytesPerIteration(const Row& row) {
  switch (row.workload->kind) {
    case Kind::kLines:
      return static_cast<std::int64_t>(row.haystack->line_bytes);
    case Kind::kCompile:
      return static_cast<std::int64_t>(std::strlen(row.workload->ours));
    default:
      return static_cast<std::int64_t>(row.haystack->text.size());
  }
}

void RunCase(benchmark::State& state, Engine* engine, const Row* row) {
  const std::string pattern = bench::PatternFor(*row->workload, engine->Name());
  for (auto _ : state) {
    if (row->workload->kind == Kind::kCompile) {
      benchmark::DoNotOptimize(engine->Compile(pattern));
    } else {
      benchmark::DoNotOptimize(Count(*engine, *row));
    }
  }
  state.SetBytesProcessed(state.iterations() * BytesPerIteration(*row));
}

// The ceiling of a search over a haystack: reading it once, as strlen does,
// in the same run. Its cell is (CeilingLabel, "strlen").
std::string CeilingLabel(const Haystack& haystack) { return "read once (" + haystack.label + ")"; }

void RunStrlen(benchmark::State& state, const Haystack* haystack) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strlen(haystack->text.c_str()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(haystack->text.size()));
}

void PrepareCeiling(const Haystack& haystack, double min_seconds) {
  const std::string id = CeilingLabel(haystack) + " / strlen";
  g_ids[id] = {CeilingLabel(haystack), "strlen"};
  benchmark::RegisterBenchmark(id.c_str(), RunStrlen, &haystack)
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(min_seconds);
}

// Compiles every engine's pattern for a row, checks the counts against ours,
// and registers a benchmark for each engine that agrees.
void PrepareRow(const Row& row, double min_seconds) {
  long ours_count = 0;
  std::printf("%-34s", row.label.c_str());
  for (std::size_t i = 0; i < EngineCount(); ++i) {
    g_engines.push_back(MakeEngine(i));
    Engine* engine = g_engines.back().get();
    const std::string name = engine->Name();
    Cell& cell = g_cells[{row.label, name}];
    if (!engine->Available()) {
      cell.note = "n/a";
      std::printf(" %s:n/a", name.c_str());
      continue;
    }
    if (!engine->Compile(bench::PatternFor(*row.workload, name))) {
      cell.note = "refused";
      std::printf(" %s:refused", name.c_str());
      continue;
    }
    const long count = Count(*engine, row);
    if (i == 0) {
      ours_count = count;
    }
    std::printf(" %s:%ld", name.c_str(), count);
    if (count != ours_count || count < 0) {
      cell.note = "count " + std::to_string(count);
      continue;
    }
    const std::string id = row.label + " / " + name;
    g_ids[id] = {row.label, name};
    benchmark::RegisterBenchmark(id.c_str(), RunCase, engine, &row)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(min_seconds);
  }
  std::printf("\n");
}

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // No colours: the console output is kept as the run's log.
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto id = g_ids.find(run.run_name.function_name);
      // The aggregates (mean, median, stddev, cv) are not times of a run:
      // the median is taken here from the repetitions themselves.
      if (run.error_occurred || id == g_ids.end() || run.run_type != Run::RT_Iteration) {
        continue;
      }
      Cell& cell = g_cells[id->second];
      cell.timed = true;
      cell.ns_runs.push_back(run.GetAdjustedRealTime() * 1e3);  // reported in microseconds
      const auto bps = run.counters.find("bytes_per_second");
      cell.bps_runs.push_back(bps != run.counters.end() ? double(bps->second) : 0);
      cell.ns_per_iter = Median(cell.ns_runs);
      cell.bytes_per_second = Median(cell.bps_runs);
    }
  }
};

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Throughput(const Row& row, const Cell& cell) {
  if (!cell.timed) {
    return cell.note.empty() ? "-" : cell.note;
  }
  if (row.workload->kind == Kind::kCompile) {
    return Format("%.2f us", cell.ns_per_iter / 1e3);
  }
  const double mbs = cell.bytes_per_second / 1e6;
  return mbs >= 1000 ? Format("%.1f GB/s", mbs / 1e3) : Format("%.1f MB/s", mbs);
}

// A peer's time over ours; above 1 means we are faster.
bool Ratio(const Row& row, const std::string& peer, double* ratio) {
  const Cell& ours = g_cells[{row.label, g_engine_names[0]}];
  const Cell& other = g_cells[{row.label, peer}];
  if (!ours.timed || !other.timed || ours.ns_per_iter <= 0) {
    return false;
  }
  *ratio = other.ns_per_iter / ours.ns_per_iter;
  return true;
}

std::string HaystackLabel(const Row& row) {
  return row.workload->kind == Kind::kCompile ? "-" : row.haystack->label;
}

std::string MarkdownTables() {
  std::ostringstream out;
  out << "| workload | haystack |";
  for (const std::string& name : g_engine_names) {
    out << ' ' << name << " |";
  }
  out << "\n|---|---|";
  for (std::size_t i = 0; i < g_engine_names.size(); ++i) {
    out << "---:|";
  }
  out << '\n';
  for (const Row& row : g_rows) {
    out << "| " << row.workload->name << " | " << HaystackLabel(row) << " |";
    for (const std::string& name : g_engine_names) {
      out << ' ' << Throughput(row, g_cells[{row.label, name}]) << " |";
    }
    out << '\n';
  }
  out << "\nEach peer's time relative to ours (above 1: we are faster)\n\n";
  out << "| workload | haystack | fennick |";
  for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
    out << ' ' << g_engine_names[i] << " |";
  }
  out << "\n|---|---|---:|";
  for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
    out << "---:|";
  }
  out << '\n';
  std::vector<double> log_sum(g_engine_names.size(), 0.0);
  std::vector<int> counted(g_engine_names.size(), 0);
  for (const Row& row : g_rows) {
    out << "| " << row.workload->name << " | " << HaystackLabel(row) << " | "
        << Throughput(row, g_cells[{row.label, g_engine_names[0]}]) << " |";
    for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
      double ratio = 0;
      if (Ratio(row, g_engine_names[i], &ratio)) {
        out << ' ' << Format("%.2f", ratio) << " |";
        log_sum[i] += std::log(ratio);
        ++counted[i];
      } else {
        out << " " << g_cells[{row.label, g_engine_names[i]}].note << " |";
      }
    }
    out << '\n';
  }
  out << "| **geometric mean** | | |";
  for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
    out << ' '
        << (counted[i] > 0 ? "**" + Format("%.2f", std::exp(log_sum[i] / counted[i])) + "**"
                           : std::string("-"))
        << " |";
  }
  out << '\n';
  out << "\nThe literal searches against reading the text once (strlen over the same text, "
         "in the same run)\n\n";
  out << "| workload | haystack | fennick | strlen | fennick / strlen "
         "|\n|---|---|---:|---:|---:|\n";
  for (const Row& row : g_rows) {
    const std::string name = row.workload->name;
    if (name != "rare literal" && name != "absent literal") {
      continue;
    }
    const Cell& ours = g_cells[{row.label, g_engine_names[0]}];
    const Cell& ceiling = g_cells[{CeilingLabel(*row.haystack), "strlen"}];
    out << "| " << name << " | " << row.haystack->label << " | " << Throughput(row, ours) << " | "
        << Throughput(row, ceiling) << " | "
        << (ours.timed && ceiling.timed && ceiling.bytes_per_second > 0
                ? Format("%.0f%%", 100 * ours.bytes_per_second / ceiling.bytes_per_second)
                : std::string("-"))
        << " |\n";
  }
  return out.str();
}

// One line per row and a column per peer: the chart's data.
std::string ChartData() {
  std::ostringstream out;
  out << "row";
  for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
    out << '\t' << '"' << g_engine_names[i] << '"';
  }
  out << '\n';
  for (const Row& row : g_rows) {
    out << '"' << row.label << '"';
    for (std::size_t i = 1; i < g_engine_names.size(); ++i) {
      double ratio = 0;
      out << '\t' << (Ratio(row, g_engine_names[i], &ratio) ? Format("%.4f", ratio) : "NaN");
    }
    out << '\n';
  }
  return out.str();
}

Haystack MakeHaystack(std::string label, std::string text) {
  Haystack h;
  h.label = std::move(label);
  h.text = std::move(text);
  h.lines = bench::SplitLines(h.text);
  for (const std::string& line : h.lines) {
    h.line_bytes += line.size();
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  bool quick = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--out=", 6) == 0) {
      out_dir = argv[i] + 6;
    } else if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());

  const std::string text = bench::LoadHaystack();
  if (text.empty()) {
    std::printf("haystack %s not found (set %s): nothing to measure\n", bench::kHaystackPath,
                bench::kHaystackEnv);
    return 0;
  }
  std::vector<Haystack> haystacks;
  haystacks.push_back(MakeHaystack(std::to_string(text.size() / 1000) + " KB", text));
  if (!quick) {
    std::string big = bench::Repeat(text, bench::kLargeHaystackBytes);
    std::string label = std::to_string(big.size() / 1000000) + " MB";  // before big moves
    haystacks.push_back(MakeHaystack(std::move(label), std::move(big)));
  }
  for (std::size_t i = 0; i < EngineCount(); ++i) {
    g_engine_names.push_back(MakeEngine(i)->Name());
  }
  for (const Workload& workload : bench::kWorkloads) {
    if (workload.kind == Kind::kCompile) {
      g_rows.push_back({std::string(workload.name), &workload, &haystacks[0]});
      continue;
    }
    for (const Haystack& haystack : haystacks) {
      g_rows.push_back(
          {std::string(workload.name) + " (" + haystack.label + ")", &workload, &haystack});
    }
  }
  for (Row& row : g_rows) {
    if (row.workload->kind == Kind::kCompile) {
      row.haystack = &haystacks[0];
    }
  }
  for (const Haystack& haystack : haystacks) {
    PrepareCeiling(haystack, quick ? kQuickMinSeconds : kMinSeconds);
  }
  std::printf("match counts, checked before timing:\n");
  for (const Row& row : g_rows) {
    PrepareRow(row, quick ? kQuickMinSeconds : kMinSeconds);
  }

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::string tables = MarkdownTables();
  std::printf("\n%s", tables.c_str());
  if (!out_dir.empty()) {
    std::ofstream(out_dir + "/peers.md") << tables;
    std::ofstream(out_dir + "/ratios.dat") << ChartData();
  }
  return 0;
}
