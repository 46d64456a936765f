// SPDX-License-Identifier: GPL-3.0-or-later
// The history of key operations: listing and exporting rows, and writing a row's image.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/targets.h"
#include "cli/cli_command.h"
#include "cli/cli_history.h"
#include "history/history_store.h"
#include "keyimage/file_io.h"

namespace corvane::cli {

namespace {

// A history that cannot be opened or read and an ID that names no row share one exit code; the two
// names only make each return site say which case it is.
constexpr int kHistoryUnreadable = kExitUnreadable;
constexpr int kNoSuchRow = kExitUnreadable;
constexpr std::string_view kDateForms =
    "YYYY-MM-DD, \"YYYY-MM-DD HH:MM[:SS]\" (local time, or with Z or an offset such as +01:00), "
    "today or yesterday";

// Builds one row of the text listing: id, local time, operation name, ok or failed, and the result
// text, then each optional field only when it is set, ending in CR LF. Free text taken from the
// row goes through context.shown before it is printed. For example, a failed row 7 with no target,
// file or monitor gives "7  <time>  <op>  failed  <text>\r\n".
std::string TextLine(const CliContext& context, const HistoryEntry& e) {
    // 64 bytes hold any long long id plus its two spaces.
    char head[64];
    std::snprintf(head, sizeof head, "%lld  ", static_cast<long long>(e.id));
    std::string line = head + HistoryLocalTimeText(e.timeUtcMs) + "  " +
                       std::string(HistoryOperationName(e.operation)) + "  " +
                       (e.ok ? "ok" : "failed") + "  " + context.shown(e.resultText);
    const std::string target = TargetName(e.targetModel, e.targetType);
    if (!target.empty()) line += "  target=" + target;
    if (!e.keyFile.empty()) line += "  file=" + context.shown(e.keyFile);
    if (!e.monitorId.empty()) line += "  monitor=" + context.shown(e.monitorId);
    if (!e.monitorName.empty()) line += "  name=" + context.shown(e.monitorName);
    // The run is shown only for a positive run number, as number/place, for example "  run=12/3".
    if (e.runNumber > 0)
        line += "  run=" + std::to_string(e.runNumber) + "/" + std::to_string(e.runPlace);
    if (e.hasImage) line += "  image";
    return line + "\r\n";
}

// Turns the listing options into a HistoryFilter. An option that is not given leaves its field at
// the default. Any value that does not parse prints why and returns nullopt, and the caller turns
// that into a usage error.
std::optional<HistoryFilter> FilterOf(CliContext& context) {
    const ParsedArgs& args = context.args();
    HistoryFilter filter;
    if (const auto since = args.value("--since")) {
        // --since passes false and --until passes true to ParseHistoryTime; the --until help says
        // that a day alone there covers that whole day.
        filter.sinceUtcMs = ParseHistoryTime(*since, false);
        if (!filter.sinceUtcMs) {
            context.error("--since takes " + std::string(kDateForms) + ", not '" + *since + "'");
            return std::nullopt;
        }
    }
    if (const auto until = args.value("--until")) {
        filter.untilUtcMs = ParseHistoryTime(*until, true);
        if (!filter.untilUtcMs) {
            context.error("--until takes " + std::string(kDateForms) + ", not '" + *until + "'");
            return std::nullopt;
        }
    }
    if (const auto ops = args.value("--op")) {
        // Several, comma-separated; "writes" is both kinds of write.
        std::size_t start = 0;
        // The test is <= so that the text after the last comma is taken too. For "read,writes"
        // (size 11), the comma at 4 gives "read" and start 5; then find gives npos, which is
        // clamped to 11, so the name is "writes" and start becomes 12, which ends the loop. For
        // "read," the last name is "", and that is rejected, as is an empty --op.
        while (start <= ops->size()) {
            const std::size_t comma = std::min(ops->find(',', start), ops->size());
            const std::string name = ops->substr(start, comma - start);
            start = comma + 1;
            if (name == "writes") {
                filter.operations.push_back(HistoryOperation::Write);
                // A kind named twice, as in "write,writes", is pushed twice.
                filter.operations.push_back(HistoryOperation::ProductionWrite);
            } else if (const auto op = HistoryOperationFromName(name)) {
                filter.operations.push_back(*op);
            } else {
                context.error(
                    "--op takes read, write, verify, production-write, compare or "
                    "writes (several with commas), not '" +
                    name + "'");
                return std::nullopt;
            }
        }
    }
    if (const auto result = args.value("--result")) {
        if (*result != "ok" && *result != "failed") {
            context.error("--result takes ok or failed, not '" + *result + "'");
            return std::nullopt;
        }
        // filter.ok is set only when --result is given, so without it both outcomes are listed.
        filter.ok = *result == "ok";
    }
    if (const auto run = args.value("--run"))
        filter.runNumber = *ParseWholeNumber(*run, 1, 999999999);
    if (const auto text = args.value("--text")) filter.text = *text;
    if (const auto monitor = args.value("--monitor")) filter.monitorId = *monitor;
    return filter;
}

// Handles "history show ID": it finds the row by ID and writes its 512-byte image to -o FILE, or
// to standard output when that is not a terminal. A missing row, a row without an image and an
// unwritable output each have their own exit code.
int RunShow(CliContext& context, HistoryStore& store) {
    const ParsedArgs& args = context.args();
    if (args.positional.size() != 2) {
        context.error("usage: corvane-cli history show ID [-o FILE]");
        return kExitUsage;
    }
    // IDs start at 1, so 0 and negative text fail to parse and are a usage error.
    const auto id = ParseWholeNumber(args.positional[1], 1, 999999999999999LL);
    if (!id) {
        context.error("show takes the number of a history row, not '" + args.positional[1] + "'");
        return kExitUsage;
    }
    const std::optional<HistoryEntry> entry = store.find(*id);
    if (!entry) {
        context.error(store.lastError());
        // rfind at position 0 is a prefix test: an error starting "no history entry" means the row
        // is absent, and any other error means the store could not be read.
        return store.lastError().rfind("no history entry", 0) == 0 ? kNoSuchRow
                                                                   : kHistoryUnreadable;
    }
    // A row without an image records a read that did not complete; it is refused with kExitRefused
    // rather than written as zeros.
    if (!entry->image) {
        context.error("history row " + std::to_string(*id) +
                      " holds no key image: the read did not complete");
        return kExitRefused;
    }
    if (const auto output = args.value("-o")) {
        const std::string error = WriteOutputFile(*output, entry->image->data(), kKeySize);
        if (!error.empty()) {
            context.error(error);
            return kExitOutput;
        }
        return kExitOk;
    }
    // 512 bytes of binary would upset a terminal.
    if (isatty(STDOUT_FILENO)) {
        context.error(
            "history show writes binary data; give -o FILE or redirect standard output "
            "(corvane-cli history show ID > FILE)");
        return kExitUsage;
    }
    context.out().write(reinterpret_cast<const char*>(entry->image->data()),
                        static_cast<std::streamsize>(kKeySize));
    context.out().flush();
    // The stream state after the flush decides whether the bytes reached standard output.
    return context.out() ? kExitOk : kExitOutput;
}

// Lists history rows, or hands "show" to RunShow. The option checks come before the store is
// opened, so a bad option never touches the database. The store is opened for reading only. Rows
// are written one at a time as forEach yields them, in text, CSV or JSON form.
int RunHistory(CliContext& context) {
    const ParsedArgs& args = context.args();
    const bool show = !args.positional.empty() && args.positional[0] == "show";
    if (!args.positional.empty() && !show) {
        context.error("unknown history command '" + args.positional[0] + "' (show ID)");
        return kExitUsage;
    }
    if (args.has("--csv") && args.has("--json")) {
        context.error("give either --csv or --json, not both");
        return kExitUsage;
    }
    std::optional<HistoryFilter> filter;
    // show takes no filter, so its filter options are not parsed.
    if (!show) {
        filter = FilterOf(context);
        if (!filter) return kExitUsage;
    }
    HistoryRecorder recorder;
    ConfigureHistory(context, recorder);
    // Only reading: a mistyped path makes no folder and no file.
    HistoryStore store;
    // An empty recorder path means that the settings named none, so the default path is used.
    if (!store.open(recorder.path().empty() ? DefaultHistoryPath() : recorder.path(),
                    HistoryAccess::Read)) {
        context.error(store.lastError());
        return kHistoryUnreadable;
    }
    if (show) return RunShow(context, store);

    // Oldest first, as a log reads (and a production run in the order of its keys), each row
    // written as it is read.
    const bool json = args.has("--json");
    const bool csv = args.has("--csv");
    // Images are loaded only when the output shows them: always for JSON, for CSV only with
    // --with-images, and never for the text listing.
    const bool images = json || (csv && args.has("--with-images"));
    std::ostream& out = context.out();
    bool first = true;
    if (csv) out << HistoryCsvHeader(images);
    // The callback returns the state of standard output, so forEach learns of a failed write.
    const bool read = store.forEach(*filter, images, [&](const HistoryEntry& e) {
        if (json) {
            // The JSON array is written piece by piece: "[\n" before the first object and ",\n"
            // before each later one. Two rows give "[\n{a},\n{b}\n]\n", and no rows give "[]\n"
            // below.
            out << (first ? "[\n" : ",\n") << HistoryJsonObject(e);
        } else if (csv) {
            out << HistoryCsvRow(e, images);  // CSV keeps its CR LF rows whatever --crlf says
        } else {
            context.print(TextLine(context, e));
        }
        first = false;
        return static_cast<bool>(out);
    });
    if (json) out << (first ? "[]\n" : "\n]\n");
    out.flush();
    // A failed read of the store is reported before a failed write to standard output, and it
    // takes a different exit code.
    if (!read) {
        context.error(store.lastError());
        return kHistoryUnreadable;
    }
    if (!out) {
        context.error("standard output could not be written");
        return kExitOutput;
    }
    return kExitOk;
}

const bool kRegistered = RegisterCliCommand(
    {"history",
     "[--since DATE] [--until DATE] [--op OP[,OP...]] [--result ok|failed] [--run N] "
     "[--monitor ID] [--text TEXT] [--csv [--with-images] | --json] [--history FILE] | show ID "
     "[-o FILE]",
     "Lists the key operations recorded by the window program and corvane-cli (oldest first), "
     "or writes the key image of row ID: exit 3 when the history or the row cannot be read, "
     "2 when the row holds no image.",
     {{"--since", "DATE",
       "from DATE (YYYY-MM-DD, \"YYYY-MM-DD HH:MM[:SS]\" in local time or with Z or an offset "
       "as the exports write it, today or yesterday)"},
      {"--until", "DATE", "up to DATE; a day alone includes that whole day"},
      {"--op", "OP",
       "read, write, verify, production-write, compare, or writes (write and production-write); "
       "several with commas"},
      {"--result", "RESULT", "ok or failed"},
      {"--run", "N", "the keys of production run N", 1, 999999999},
      {"--monitor", "ID", "the keys of exactly this monitor ID"},
      {"--text", "TEXT", "in the key file name, monitor ID or monitor name, any case"},
      {"--csv", "", "CSV rows with every field"},
      {"--with-images", "", "--csv: the image in hexadecimal as well"},
      {"--json", "", "a JSON array with every field and the image in hexadecimal"},
      {"--history", "FILE",
       "the history database (default: the settings' history/file, else "
       "$XDG_DATA_HOME/corvane/history.sqlite)"},
      {"-o", "FILE", "show: where the 512 bytes go (default: standard output)"}},
     0,
     2,
     RunHistory});

}  // namespace

}  // namespace corvane::cli
