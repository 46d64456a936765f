// SPDX-License-Identifier: GPL-3.0-or-later
// The agency record: setting up its schema, sending the key history to it, and its view of
// every monitor ID; and what the key commands do with it after a read, write or verify.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "agency/agency_client.h"
#include "agency/agency_sender.h"
#include "agency/ui/agency_settings.h"
#include "cli/cli_agency.h"
#include "cli/cli_command.h"
#include "cli/cli_history.h"
#include "keyimage/file_io.h"

namespace corvane::cli {

namespace {

// A key command gives the agency this long to answer before it goes on without it.
constexpr int kKeyCommandConnectSeconds = 3;
// The agency subcommands do nothing but work with the record, so they wait longer than a key
// command (10 s against 3 s).
constexpr int kAgencyCommandConnectSeconds = 10;

// configured can be true with an empty connection when only the PG* variables were found. libpq
// then takes its parameters from those variables.
struct AgencyChoice {
    std::string connection;
    std::string station;
    bool configured = false;
};

// A variable set to an empty string counts as unset.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Precedence is --agency, then the settings' connection, then the environment. The station always
// comes from the settings. An --agency given with an empty value still counts as configured.
AgencyChoice ChooseAgency(const CliContext& context) {
    const AgencySettings settings = ReadAgencySettings();
    AgencyChoice choice;
    choice.station = settings.station;
    if (const auto given = context.args().value("--agency")) {
        choice.connection = *given;
        choice.configured = true;
    } else if (!settings.connection.empty()) {
        choice.connection = settings.connection;
        choice.configured = true;
    } else {
        // PGPORT or PGUSER on their own do not make an agency configured; only a server, service
        // or database name does.
        choice.configured =
            EnvSet("PGHOST") || EnvSet("PGHOSTADDR") || EnvSet("PGSERVICE") || EnvSet("PGDATABASE");
    }
    return choice;
}

// The terminal's settings while a password is typed, put back should the user break off.
termios gTerminal{};

// The terminal is put back first. The signal is then raised again with its default action, so the
// process ends as that signal would have ended it.
void RestoreTerminalAndStop(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The password typed on the terminal without echo; nullopt when standard input is not a
// terminal or nothing was typed.
std::optional<std::string> AskPassword(const char* prompt) {
    // gTerminal is saved before anything is changed, because the handler and the final restore
    // both put it back from there.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &gTerminal) != 0) return std::nullopt;
    termios quiet = gTerminal;
    // Only echo is cleared. Canonical mode stays, so input reaches read only after Enter, and line
    // editing still works.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The handlers go in before echo is turned off, so a Ctrl-C at the prompt leaves the terminal
    // echoing. The old handlers are kept and put back afterwards.
    auto* oldInt = std::signal(SIGINT, RestoreTerminalAndStop);
    auto* oldTerm = std::signal(SIGTERM, RestoreTerminalAndStop);
    // Echo goes off before the prompt shows, so nothing typed after it is ever shown.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::string typed;
    char c = 0;
    // One byte is read at a time, up to a newline, end of input or a read error. CR bytes are
    // dropped, so "abc\r\n" gives "abc".
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        if (c != '\r') typed += c;
    }
    // TCSAFLUSH also discards any input that was typed but not yet read.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    // The user's Enter was not echoed, so the line is ended here.
    std::fputs("\n", stderr);
    // Pressing Enter alone gives up instead of trying an empty password.
    if (typed.empty()) return std::nullopt;
    return typed;
}

// Connects (or makes the record, for init); when the server wants a password that neither the
// connection text, PGPASSWORD nor ~/.pgpass gave, asks for it once on the terminal. libpq
// takes it from PGPASSWORD, which only this process sees.
bool ConnectAsking(AgencyClient& client, bool init) {
    // The same attempt, init or connect, is used for the first try and the retry.
    const auto attempt = [&] { return init ? client.init() : client.connect(); };
    if (attempt()) return true;
    // A retry happens only on a password failure. If PGPASSWORD was already set, it has been
    // tried, and asking would only override it.
    if (client.lastFailure() != AgencyFailure::Password || EnvSet("PGPASSWORD")) return false;
    const std::optional<std::string> password = AskPassword("Password for the agency record: ");
    if (!password) return false;
    // Overwriting is allowed. The variable lives in this process's environment, and libpq reads it
    // on the next attempt.
    setenv("PGPASSWORD", password->c_str(), 1);
    // The failed connection is dropped so that the retry starts a fresh one with the new password.
    client.disconnect();
    return attempt();
}

}  // namespace

// The option is appended after the command's own options.
std::vector<OptionSpec> WithAgencyOptions(std::vector<OptionSpec> options) {
    options.push_back({"--agency", "CONNECTION",
                       "the agency record's database, a libpq connection string or URI "
                       "(default: the settings' agency/connection, else the PG* variables)"});
    return options;
}

// When no agency is configured or the connection text has a problem, client_ stays null, and push
// then does nothing.
KeyCommandAgency::KeyCommandAgency(CliContext& context) : context_(context) {
    const AgencyChoice choice = ChooseAgency(context);
    if (!choice.configured) return;
    const std::string problem = AgencyConnectionProblem(choice.connection);
    if (!problem.empty()) {
        warn(problem);
        return;
    }
    // A key command uses the short time-out, so an unreachable server delays it by a few seconds
    // at most.
    client_ = std::make_unique<AgencyClient>(choice.connection, choice.station,
                                             kKeyCommandConnectSeconds);
}

KeyCommandAgency::~KeyCommandAgency() = default;

void KeyCommandAgency::warn(const std::string& error) {
    // warned_ keeps the warning to one line per command, even when the constructor, push and
    // checkDrift all report problems.
    if (warned_) return;
    warned_ = true;
    context_.error("warning: the agency record was not updated (" + error +
                   "); the operations wait in the key history");
}

void KeyCommandAgency::push(HistoryRecorder& history) {
    if (!client_ || !history.enabled()) return;
    // The key's result is out before the network is asked: a script reading the output line by
    // line learns it at once, however long the agency takes to answer or time out.
    context_.out().flush();
    // With a null store there is nothing to send.
    HistoryStore* store = history.store();
    if (store == nullptr) return;  // the history's own warning says why
    // Only rows the history holds as unsent are pushed. Rows left after a failure stay unsent for
    // a later push or `agency push`.
    const AgencyPushResult pushed = PushUnsentHistory(*store, *client_);
    if (!pushed.complete) {
        warn(pushed.error);
        // One attempt a command: the drift check goes to the local history.
        client_.reset();
    }
}

int KeyCommandAgency::checkDrift(HistoryRecorder& history, const HistoryEntry& read, int code) {
    // A copy is made so that DescribeHistoryImage can fill in fields without changing the caller's
    // entry.
    HistoryEntry described = read;
    DescribeHistoryImage(described);
    std::string agencyError;
    const std::optional<KeyDrift> drift = FindKeyDrift(
        described, client_.get(), history.enabled() ? history.store() : nullptr, &agencyError);
    // Agency errors go through warn, so they show only when no earlier agency warning was printed.
    if (!agencyError.empty()) warn(agencyError);
    if (!drift) return code;
    context_.error("warning: " + KeyDriftText(*drift) +
                   "; corvane-cli agency image with the write's id and diff show them");
    // --fail-on-drift only turns a success into findings; any worse code stands. For example, code
    // 0 becomes 1, while code 4 stays 4.
    if (context_.args().has("--fail-on-drift") && code == kExitOk) return kExitFindings;
    return code;
}

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// "1A2B", "" without an image.
std::string CheckText(const AgencyRecord& r) {
    // A negative checkValue marks a row without a key image.
    if (r.checkValue < 0) return "";
    char check[16];
    // Only the low 16 bits are shown, as four uppercase hex digits: 0x1A2B gives "1A2B" and
    // 0x1FFFF gives "FFFF".
    std::snprintf(check, sizeof check, "%04X", static_cast<unsigned>(r.checkValue & 0xFFFF));
    return check;
}

nlohmann::json RecordJson(const AgencyRecord& r) {
    nlohmann::json j;
    j["uid"] = r.uid;
    j["station"] = r.station;
    j["user"] = r.databaseUser;
    j["received"] = HistoryIsoTimeText(r.receivedUtcMs);
    j["time"] = HistoryIsoTimeText(r.entry.timeUtcMs);
    j["operation"] = std::string(HistoryOperationName(r.entry.operation));
    j["ok"] = r.entry.ok;
    j["result"] = r.entry.resultText;
    j["monitorId"] = r.entry.monitorId;
    j["monitorName"] = r.entry.monitorName;
    j["keyFile"] = r.entry.keyFile;
    // A row without an image gets JSON null here, not an empty string.
    j["checkValue"] = r.checkValue >= 0 ? nlohmann::json(CheckText(r)) : nlohmann::json();
    return j;
}

// One CSV row, its fields written as the history's CSV writes them.
std::string CsvLine(const std::vector<std::string>& fields) {
    // Each field is escaped by HistoryCsvField and the fields are joined with commas. Because CSV
    // goes straight to out(), not through print, the CR LF ending stays even without --crlf.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) line += ',';
        line += HistoryCsvField(fields[i]);
    }
    return line + "\r\n";
}

// A bad --since or --until prints its own message and gives nullopt, and the caller turns that
// into the usage exit.
std::optional<AgencyMonitorFilter> MonitorFilterOf(CliContext& context) {
    const ParsedArgs& args = context.args();
    AgencyMonitorFilter filter;
    if (const auto since = args.value("--since")) {
        filter.sinceUtcMs = ParseHistoryTime(*since, false);
        if (!filter.sinceUtcMs) {
            context.error("--since takes YYYY-MM-DD or \"YYYY-MM-DD HH:MM[:SS]\", not " +
                          Quoted(*since));
            return std::nullopt;
        }
    }
    if (const auto until = args.value("--until")) {
        filter.untilUtcMs = ParseHistoryTime(*until, true);
        if (!filter.untilUtcMs) {
            context.error("--until takes YYYY-MM-DD or \"YYYY-MM-DD HH:MM[:SS]\", not " +
                          Quoted(*until));
            return std::nullopt;
        }
    }
    if (const auto text = args.value("--text")) filter.text = *text;
    filter.differsOnly = args.has("--differs");
    return filter;
}

// The stream stays bad after any failed write, so this one check also catches failures from
// earlier writes in the command, not just this flush.
int Finish(CliContext& context) {
    context.out().flush();
    if (!context.out()) {
        context.error("standard output could not be written");
        return kExitOutput;
    }
    return kExitOk;
}

int RunList(CliContext& context, AgencyClient& client) {
    const std::optional<AgencyMonitorFilter> filter = MonitorFilterOf(context);
    if (!filter) return kExitUsage;
    // The default equals the largest --limit. The dereference relies on the parser refusing an
    // out-of-range --limit before the command runs.
    std::size_t limit = 1000000;
    if (const auto n = context.args().value("--limit"))
        limit = static_cast<std::size_t>(*ParseWholeNumber(*n, 1, 1000000));
    const std::vector<AgencyMonitor> monitors = client.monitors(*filter, limit);
    // An empty list counts as a failure only when the client reports an error. Otherwise no
    // monitors matched, which prints "[]", just the CSV header, or nothing.
    if (monitors.empty() && !client.lastError().empty()) {
        context.error(client.lastError());
        return kExitUnreadable;
    }
    // There are three states: no comparison gives an empty field, otherwise "same" or "differs".
    const auto matchText = [](const AgencyMonitor& m) -> std::string {
        if (!m.lastReadMatches) return "";
        return *m.lastReadMatches ? "same" : "differs";
    };
    if (context.args().has("--json")) {
        nlohmann::json all = nlohmann::json::array();
        for (const AgencyMonitor& m : monitors) {
            nlohmann::json j;
            j["monitorId"] = m.monitorId;
            j["monitorName"] = m.monitorName;
            j["lastActivity"] = HistoryIsoTimeText(m.lastActivityUtcMs);
            j["lastWrite"] = m.lastWrite ? RecordJson(*m.lastWrite) : nlohmann::json();
            j["lastRead"] = m.lastRead ? RecordJson(*m.lastRead) : nlohmann::json();
            j["lastReadMatches"] =
                m.lastReadMatches ? nlohmann::json(*m.lastReadMatches) : nlohmann::json();
            all.push_back(std::move(j));
        }
        context.out() << all.dump(2) << '\n';
    } else if (context.args().has("--csv")) {
        context.out() << CsvLine({"monitor_id", "monitor_name", "written", "written_station",
                                  "written_user", "written_uid", "check_value", "read",
                                  "read_station", "read_user", "read_matches"});
        for (const AgencyMonitor& m : monitors) {
            // The empty record fills the write or read columns with empty fields when that
            // operation never happened.
            const AgencyRecord none;
            const AgencyRecord& w = m.lastWrite ? *m.lastWrite : none;
            const AgencyRecord& r = m.lastRead ? *m.lastRead : none;
            context.out() << CsvLine({m.monitorId, m.monitorName,
                                      m.lastWrite ? HistoryIsoTimeText(w.entry.timeUtcMs) : "",
                                      w.station, w.databaseUser, w.uid, CheckText(w),
                                      m.lastRead ? HistoryIsoTimeText(r.entry.timeUtcMs) : "",
                                      r.station, r.databaseUser, matchText(m)});
        }
    } else {
        for (const AgencyMonitor& m : monitors) {
            std::string line = m.monitorId;
            if (!m.monitorName.empty()) line += "  name=" + m.monitorName;
            if (m.lastWrite) {
                line += "  written " + HistoryLocalTimeText(m.lastWrite->entry.timeUtcMs) + " by " +
                        m.lastWrite->databaseUser + " on " + m.lastWrite->station +
                        "  check=" + CheckText(*m.lastWrite) + "  id=" + m.lastWrite->uid;
            } else {
                line += "  never written";
            }
            if (m.lastRead) {
                line += "  read " + HistoryLocalTimeText(m.lastRead->entry.timeUtcMs) + " by " +
                        m.lastRead->databaseUser + " on " + m.lastRead->station;
                if (m.lastReadMatches) line += *m.lastReadMatches ? " (same)" : " (DIFFERS)";
            }
            // Plain-text lines are built with CR LF and go through print, unlike JSON and CSV, so
            // they follow --crlf.
            context.print(line + "\r\n");
        }
    }
    return Finish(context);
}

int RunShow(CliContext& context, AgencyClient& client) {
    const ParsedArgs& args = context.args();
    // positional[0] is "show", so exactly one monitor ID must follow it.
    if (args.positional.size() != 2) {
        context.error("usage: corvane-cli agency show MONITOR");
        return kExitUsage;
    }
    // The timeline is fetched with the same one-million cap as list.
    const std::vector<AgencyRecord> rows = client.timeline(args.positional[1], 1000000);
    if (rows.empty() && !client.lastError().empty()) {
        context.error(client.lastError());
        return kExitUnreadable;
    }
    if (args.has("--json")) {
        nlohmann::json all = nlohmann::json::array();
        for (const AgencyRecord& r : rows) all.push_back(RecordJson(r));
        context.out() << all.dump(2) << '\n';
    } else if (args.has("--csv")) {
        context.out() << CsvLine({"time", "operation", "ok", "result", "station", "user",
                                  "received", "check_value", "key_file", "uid"});
        for (const AgencyRecord& r : rows) {
            context.out() << CsvLine({HistoryIsoTimeText(r.entry.timeUtcMs),
                                      std::string(HistoryOperationName(r.entry.operation)),
                                      r.entry.ok ? "ok" : "failed", r.entry.resultText, r.station,
                                      r.databaseUser, HistoryIsoTimeText(r.receivedUtcMs),
                                      CheckText(r), r.entry.keyFile, r.uid});
        }
    } else {
        for (const AgencyRecord& r : rows) {
            std::string line = HistoryLocalTimeText(r.entry.timeUtcMs) + "  " +
                               std::string(HistoryOperationName(r.entry.operation)) + "  " +
                               (r.entry.ok ? "ok" : "failed") + "  " + r.entry.resultText +
                               "  by " + r.databaseUser + " on " + r.station;
            // Rows without an image simply leave out the check field here, while CSV gives an
            // empty column.
            if (r.checkValue >= 0) line += "  check=" + CheckText(r);
            line += "  id=" + r.uid;
            context.print(line + "\r\n");
        }
    }
    return Finish(context);
}

int RunImage(CliContext& context, AgencyClient& client) {
    const ParsedArgs& args = context.args();
    if (args.positional.size() != 2) {
        context.error("usage: corvane-cli agency image ID [-o FILE]");
        return kExitUsage;
    }
    const std::optional<AgencyRecord> record = client.find(args.positional[1]);
    if (!record) {
        context.error(client.lastError());
        return kExitUnreadable;
    }
    // A row without an image is refused content (exit 2), not an unreadable input.
    if (!record->entry.image) {
        context.error("agency row " + args.positional[1] +
                      " holds no key image: the read did not complete");
        return kExitRefused;
    }
    if (const auto output = args.value("-o")) {
        // Exactly kKeySize bytes go to the file. That path returns without Finish because standard
        // output is not used.
        const std::string error = WriteOutputFile(*output, record->entry.image->data(), kKeySize);
        if (!error.empty()) {
            context.error(error);
            return kExitOutput;
        }
        return kExitOk;
    }
    // The raw bytes bypass print, so no line-end conversion can alter the image. Finish then
    // reports a failed write.
    context.write(record->entry.image->data(), kKeySize);
    return Finish(context);
}

int RunAgency(CliContext& context) {
    const ParsedArgs& args = context.args();
    const std::string what = args.positional.empty() ? "" : args.positional[0];
    // The subcommand is checked before any agency lookup or connection, so a typo costs no network
    // wait.
    if (what != "init" && what != "push" && what != "list" && what != "show" && what != "image") {
        context.error(what.empty() ? "agency needs init, push, list, show MONITOR or image ID"
                                   : "unknown agency command " + Quoted(what) +
                                         " (init, push, list, show MONITOR, image ID)");
        return kExitUsage;
    }
    // Both formats at once is a usage error, because the branches below would silently prefer
    // JSON.
    if (args.has("--csv") && args.has("--json")) {
        context.error("give either --csv or --json, not both");
        return kExitUsage;
    }
    const AgencyChoice choice = ChooseAgency(context);
    // Unlike a key command, which quietly goes on without an agency, these subcommands need one
    // and stop with a usage error.
    if (!choice.configured) {
        context.error(
            "no agency record is set up: give --agency CONNECTION, set agency/"
            "connection in the settings, or the PG* variables");
        return kExitUsage;
    }
    const std::string problem = AgencyConnectionProblem(choice.connection);
    if (!problem.empty()) {
        context.error(problem);
        return kExitUsage;
    }
    AgencyClient client(choice.connection, choice.station, kAgencyCommandConnectSeconds);
    // init builds or upgrades the schema instead of merely connecting, and it can still ask for a
    // password.
    if (what == "init") {
        if (!ConnectAsking(client, true)) {
            context.error(client.lastError());
            return kExitUnreadable;
        }
        context.print("The agency record is ready (schema version " +
                      std::to_string(AgencyClient::kSchemaVersion) + ").\r\n");
        return Finish(context);
    }
    if (!ConnectAsking(client, false)) {
        context.error(client.lastError());
        return kExitUnreadable;
    }
    // list, show and image return here. Only push falls through to the history below.
    if (what == "list") return RunList(context, client);
    if (what == "show") return RunShow(context, client);
    if (what == "image") return RunImage(context, client);

    HistoryRecorder recorder;
    // The history is found as the key commands find it, so --history picks which file to send.
    ConfigureHistory(context, recorder);
    HistoryStore* store = recorder.store();
    if (store == nullptr) {
        context.error(recorder.lastError());
        return kExitUnreadable;
    }
    const AgencyPushResult pushed = PushUnsentHistory(*store, client);
    // The counts are printed even when the push stopped partway, and the error line follows.
    context.print("Sent " + std::to_string(pushed.sent) + " operations to the agency record (" +
                  std::to_string(pushed.added) + " new there).\r\n");
    if (!pushed.complete) {
        context.error(pushed.error + "; the rest wait in the key history");
        return kExitUnreadable;
    }
    return Finish(context);
}

// Registration runs during static initialisation. minPositional 1 and maxPositional 2 allow the
// subcommand plus at most one argument, and --limit carries its 1 to 1000000 range for the parser.
const bool kRegistered = RegisterCliCommand(
    {"agency",
     "init | push [--history FILE] | list [--text TEXT] [--since DATE] [--until DATE] "
     "[--differs] [--limit N] [--csv | --json] | show MONITOR [--csv | --json] | image ID "
     "[-o FILE]  [--agency CONNECTION]",
     "The agency record in PostgreSQL: init creates or upgrades its schema and roles, push "
     "sends the key history's unsent operations, list shows each monitor ID's last write and "
     "read, show a monitor's every operation, image writes the key image of a row: exit 3 when "
     "the agency record cannot be used.",
     {{"--agency", "CONNECTION",
       "a libpq connection string or URI without a password (default: the settings' "
       "agency/connection, else the PG* variables)"},
      {"--history", "FILE", "push: the key history to send (default: the settings')"},
      {"--text", "TEXT", "list: in the monitor ID or name"},
      {"--since", "DATE", "list: last activity from DATE"},
      {"--until", "DATE", "list: last activity up to DATE"},
      {"--differs", "", "list: only monitors whose last read is not the last key written"},
      {"--limit", "N", "list: at most N monitors", 1, 1000000},
      {"--csv", "", "CSV rows"},
      {"--json", "", "a JSON array"},
      {"-o", "FILE", "image: where the 512 bytes go (default: standard output)"}},
     1,
     2,
     RunAgency});

}  // namespace

}  // namespace corvane::cli
