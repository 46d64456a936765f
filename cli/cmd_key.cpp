// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on a physical key through the programming tool or the serial key reader:
// status, read, write, verify.
#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/targets.h"
#include "app/text_util.h"
#include "cli/cli_agency.h"
#include "cli/cli_command.h"
#include "cli/cli_history.h"
#include "history/history_store.h"
#include "keyimage/file_io.h"
#include "keyimage/key_image.h"
#include "link/event_wait.h"
#include "link/key_operations.h"
#include "link/packets.h"
#include "link/ports.h"
#include "link/reader_library.h"
#include "link/result_codes.h"
#include "link/tool_protocol.h"
#include "reports/parameter_check.h"
#include "reports/report_inputs.h"

namespace corvane::cli {

namespace {

// The shared exit codes under the names this file's outcomes have.
constexpr int kKeyTransferFailed = kExitDevice;
constexpr int kKeyCheckValueInvalid = kExitRefused;
constexpr int kKeyDifferent = kExitFindings;
constexpr int kKeyCheckRefused = kExitRefused;
constexpr int kKeyFileUnreadable = kExitUnreadable;
constexpr int kKeyFileNotWritten = kExitOutput;

const std::vector<OptionSpec> kDeviceOptions = {
    {"--device", "PATH", "the programmer's serial device (a simulator's terminal, too)"},
    {"--port", "N", "port number N (1-32767) through the port mapping (settings port/pathN)", 1,
     32767},
    {"--dk", "", "use the serial key reader library instead of the USB programming tool"},
    {"--open-delay", "MS", "wait after opening the tool's port, 0-60000 (default 2000)", 0, 60000},
};

constexpr long long kMinPort = 1;
constexpr long long kMaxPort = 32767;
constexpr long long kMaxOpenDelayMs = 60000;

// The device options are checked before anything is opened: a value that does not parse is a
// usage error, never a port or a delay of 0.
bool DeviceOptionsValid(CliContext& context) {
    const ParsedArgs& args = context.args();
    const auto port = args.value("--port");
    const auto device = args.value("--device");
    if (port && device) {
        context.error("give either --device or --port, not both");
        return false;
    }
    if (port && !ParseWholeNumber(*port, kMinPort, kMaxPort)) {
        context.error("--port takes a port number from 1 to 32767, not '" + *port + "'");
        return false;
    }
    if (device && device->empty()) {
        context.error("--device needs the path of a serial device");
        return false;
    }
    if (const auto delay = args.value("--open-delay")) {
        if (!ParseWholeNumber(*delay, 0, kMaxOpenDelayMs)) {
            context.error("--open-delay takes milliseconds from 0 to 60000, not '" + *delay + "'");
            return false;
        }
    }
    return true;
}

std::vector<OptionSpec> WithDeviceOptions(std::vector<OptionSpec> options) {
    options.insert(options.end(), kDeviceOptions.begin(), kDeviceOptions.end());
    return options;
}

// The options of the commands that record themselves in the key history.
std::vector<OptionSpec> WithHistoryOptions(std::vector<OptionSpec> options) {
    options = WithDeviceOptions(std::move(options));
    options.push_back({"--history", "FILE",
                       "the key history to record in (default: the settings' "
                       "history/file, else the data folder's)"});
    options.push_back({"--no-history", "", "record nothing in the key history"});
    return WithAgencyOptions(std::move(options));
}

// A device named without a folder is opened in /dev. When /dev has no such device, the
// message says where it looked and, when a file of that name lies here (a simulator's link),
// how to name that one. Empty when the name has a folder or /dev has it.
std::string NotInDevText(const std::string& device) {
    std::error_code ec;
    if (device.empty() || device.find('/') != std::string::npos ||
        std::filesystem::exists("/dev/" + device, ec))
        return {};
    std::string text =
        device + ": no such device in /dev (a name without a folder is looked for there)";
    if (std::filesystem::exists(device, ec)) text += "; for the one here, give ./" + device;
    return text;
}

// The event loop the engine's waits run on, and the device the command talks to.
class KeySession {
  public:
    KeySession() : app_(argc_, argv_) {}

    // Opens the device the options name. Prints why on failure and returns the result code.
    // The options have been checked by DeviceOptionsValid. A transfer that starts with its
    // own presence poll opens the tool without the status probe (SkipProbe): the poll tells
    // just as well whether the tool answers, one exchange sooner; afterwards
    // toolNeverAnswered() tells the command so.
    enum class Probe { Status, SkipProbe };
    std::int32_t open(CliContext& context, Probe probe = Probe::Status) {
        probe_ = probe;
        const ParsedArgs& args = context.args();
        std::optional<int> number;
        if (const auto text = args.value("--port")) {
            number = static_cast<int>(*ParseWholeNumber(*text, kMinPort, kMaxPort));
        }
        const std::string device = args.value("--device").value_or("");
        if (args.has("--dk")) return openReader(context, number, device);
        return openTool(context, number, device);
    }

    KeyDevice& device() { return *device_; }
    ToolProtocol* tool() { return tool_; }
    // "<device>: no programming tool answers", for a tool that was opened but never answered.
    std::string notAnswering() const { return where_ + ": no programming tool answers"; }

    // The facts of the session a history row keeps: the device and the tool's firmware.
    void describe(HistoryEntry& entry) const {
        entry.port = port_;
        if (tool_ != nullptr && tool_->connected()) {
            entry.firmware = FirmwareVersionText(tool_->FirmwareVersion()) + " rev " +
                             FirmwareRevisionText(tool_->FirmwareRevision());
        }
    }

    // After a transfer on a tool opened without the probe: whether its presence poll, the first
    // exchange, found no tool (no acceptable answer, or the port failed during it). Such a
    // command fails the way a failed probe makes it fail.
    bool toolNeverAnswered(std::int32_t result) const {
        if (tool_ == nullptr || probe_ != Probe::SkipProbe || blocksMoved_) return false;
        return result == kResultNoCommunications || !tool_->isPortOpen();
    }

  private:
    std::int32_t openReader(CliContext& context, std::optional<int> number,
                            const std::string& device) {
        auto reader = std::make_unique<ReaderDevice>(library_);
        std::int32_t result = kResultNoCommunications;
        if (number || !device.empty()) {
            std::string path = device;
            if (path.empty()) path = PortPathOverride(*number).toStdString();
            result = reader->open({number.value_or(1), path});
            port_ = "reader port " + std::to_string(number.value_or(1)) +
                    (path.empty() ? "" : " (" + path + ")");
        } else {
            // No port given: look on ports 1 to 4, as the program's search does.
            for (int n = 1; n <= 4 && result != kResultOk; ++n) {
                result = reader->open({n, {}});
                port_ = "reader port " + std::to_string(n);
            }
        }
        if (!library_.loaded()) context.error(library_.errorText().toStdString());
        if (result != kResultOk) {
            std::string where = device;
            if (where.empty() && number) where = "port " + std::to_string(*number);
            context.error(where.empty() ? "no serial key reader answers on ports 1 to 4"
                                        : where + ": no serial key reader answers");
        }
        device_ = std::move(reader);
        return result;
    }

    std::int32_t openTool(CliContext& context, std::optional<int> number,
                          const std::string& device) {
        auto tool = std::make_unique<ToolProtocol>();
        ToolProtocol::Timing timing;
        if (const auto delay = context.args().value("--open-delay")) {
            timing.portOpenDelayMs =
                static_cast<int>(*ParseWholeNumber(*delay, 0, kMaxOpenDelayMs));
        }
        tool->setTiming(timing);
        std::string path = device;
        int usbPortNumber = 0;
        // Whether the port is the USB tool's own: only there does a lost device mean the
        // tool's cable came out.
        bool usbToolPort = false;
        if (path.empty() && number) {
            path = PortPath(*number).toStdString();
            // A number that is the tool's own port fails as an unplugged tool, not a wrong port.
            usbPortNumber = GetUsbPort().portNumber;
            usbToolPort = *number == usbPortNumber;
        } else if (path.empty()) {
            const UsbPortLookup usb = GetUsbPort();
            if (!usb.found) {
                context.error(
                    usb.systemLocation.isEmpty()
                        ? std::string("no USB programming tool is plugged in (no serial device "
                                      "of the tool's USB identifiers); name a device with "
                                      "--device PATH or --port N")
                        : "the USB programming tool is " + usb.systemLocation.toStdString() +
                              ", which no port number leads to; name it with --device " +
                              usb.systemLocation.toStdString() + " or a port/pathN setting");
                device_ = std::move(tool);
                return kResultNoCommunications;
            }
            usbPortNumber = usb.portNumber;
            number = usb.portNumber;
            path = usb.systemLocation.toStdString();
            usbToolPort = true;
        }
        port_ = path;
        // A device named by its path: whether it is the USB tool's own port only matters once
        // the device is lost, so the list of ports (slow to read) is read beside the transfer
        // rather than before it.
        std::shared_future<UsbPortLookup> lookup;
        if (!device.empty()) lookup = std::async(std::launch::async, [] { return GetUsbPort(); });
        // The window program asks to reconnect here; a script only learns why it failed.
        QObject::connect(tool.get(), &ToolProtocol::deviceLost,
                         [&context, usbToolPort, lookup, path] {
                             const bool named = lookup.valid() && lookup.get().found &&
                                                lookup.get().systemLocation.toStdString() == path;
                             if (!usbToolPort && !named) return;
                             context.error(path +
                                           ": the USB programming tool was unplugged; check "
                                           "its cable");
                         });
        std::int32_t result = kResultOk;
        if (probe_ == Probe::Status) {
            result = tool->open({number.value_or(0), path});
        } else if (!tool->openPort(QString::fromStdString(path))) {
            result = kResultNoCommunications;
        } else {
            events::DelayMs(timing.portOpenDelayMs);
            tool->setProgrammerConnected(true);
            QObject::connect(tool.get(), &ToolProtocol::blockTransferred,
                             [this] { blocksMoved_ = true; });
        }
        where_ = path;
        if (result != kResultOk) {
            if (const std::string missing = NotInDevText(device);
                tool->portOpenFailed() && !missing.empty()) {
                context.error(missing);
            } else if (tool->portOpenFailed()) {
                context.error(
                    path +
                    (number && *number == usbPortNumber
                         ? ": the USB programming tool is not plugged in ("
                         : ": cannot open the device (") +
                    PortOpenFailureReason(QString::fromStdString(path), tool->portErrorText())
                        .toStdString() +
                    ")");
            } else {
                context.error(notAnswering());
            }
        }
        tool_ = tool.get();
        device_ = std::move(tool);
        return result;
    }

    int argc_ = 1;
    char name_[12] = "corvane-cli";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
    ReaderLibrary library_;
    std::unique_ptr<KeyDevice> device_;
    ToolProtocol* tool_ = nullptr;
    Probe probe_ = Probe::Status;
    bool blocksMoved_ = false;
    std::string where_;  // the tool's device, as messages name it
    std::string port_;
};

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// A history row of a key command, with what the command knows of the session.
HistoryEntry KeyCommandEntry(HistoryOperation operation, const KeySession& session,
                             const std::optional<TargetId>& target, const std::string& keyFile) {
    HistoryEntry entry;
    entry.operation = operation;
    if (target) {
        entry.targetModel = target->model;
        entry.targetType = target->type;
    }
    session.describe(entry);
    entry.keyFile = keyFile.empty() ? std::string() : AbsolutePath(keyFile);
    return entry;
}

void PrintLine(CliContext& context, std::string_view line) {
    context.print(std::string(line) + "\r\n");
}

int RunStatus(CliContext& context) {
    if (!DeviceOptionsValid(context)) return kExitUsage;
    KeySession session;
    std::int32_t result = session.open(context);
    if (result != kResultOk) return kKeyTransferFailed;  // the reason is printed
    result = session.device().isKeyInserted();
    PrintLine(context, PresenceStatusText(result));
    if (result != kResultOk && result != kResultKeyNotPresent) {
        // Nothing was read: the code's own text says what went wrong.
        context.error(std::string(Datakey_Error_decode(result)));
        return kKeyTransferFailed;
    }
    ToolProtocol* tool = session.tool();
    // A tool that vanished during the poll answers "not present"; the script must not take
    // that for a working programmer.
    if (tool != nullptr && !tool->connected()) {
        context.error(std::string(Datakey_Error_decode(kResultNoCommunications)));
        return kKeyTransferFailed;
    }
    // As the About box shows them, on the tool path only.
    if (tool != nullptr) {
        PrintLine(context,
                  "Programmer Firmware Version = " + FirmwareVersionText(tool->FirmwareVersion()));
        PrintLine(context, "Programmer Firmware Revision = " +
                               FirmwareRevisionText(tool->FirmwareRevision()));
    }
    return kExitOk;
}

// Why FILE could not be written, found before a transfer of seconds is spent for nothing;
// "" when it can be (or is a device or pipe, which only the write itself can tell).
std::string OutputNotWritable(const std::string& path) {
    if (path.empty()) return "(empty file name): " + std::string(std::strerror(ENOENT));
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + ": " + std::strerror(EISDIR);
        if (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return path + ": " + std::strerror(errno);
        return {};
    }
    if (errno != ENOENT) return path + ": " + std::strerror(errno);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string dir = folder.empty() ? "." : folder.string();
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return path + ": " + std::strerror(errno);
    return {};
}

int RunRead(CliContext& context) {
    const auto output = context.args().value("-o");
    if (!output) {
        context.error("read needs -o FILE");
        return kExitUsage;
    }
    if (!DeviceOptionsValid(context)) return kExitUsage;
    std::optional<TargetId> target;
    if (context.args().value("--target")) {
        target = TargetOption(context);
        if (!target) return kExitUsage;
    }
    if (const std::string error = OutputNotWritable(*output); !error.empty()) {
        context.error(error);
        return kKeyFileNotWritten;
    }
    KeySession session;
    std::int32_t result = session.open(context, KeySession::Probe::SkipProbe);
    KeyImage image{};
    KeyReadOutcome outcome{result, false};
    if (result == kResultOk) {
        outcome = ReadKeyInto(session.device(), image);
        if (session.toolNeverAnswered(outcome.result)) {
            context.error(session.notAnswering());
            outcome = {kResultNoCommunications, false};
        }
    }
    // Nothing is written after a failed read: a file from it would pass for a key.
    const std::string error =
        outcome.ok() ? WriteOutputFile(*output, image.data(), image.size()) : std::string();
    // The history names the key file only when it was written.
    HistoryRecorder history;
    ConfigureHistory(context, history);
    HistoryEntry entry = KeyCommandEntry(HistoryOperation::Read, session, target,
                                         outcome.ok() && error.empty() ? *output : "");
    entry.resultCode = outcome.result;
    entry.resultText = outcome.message();
    entry.ok = outcome.ok();
    entry.image = HistoryReadImage(outcome.result, image);
    RecordHistory(context, history, entry);
    KeyCommandAgency agency(context);
    agency.push(history);
    if (!outcome.ok()) {
        context.error(outcome.message());
        return outcome.result != kResultOk ? kKeyTransferFailed : kKeyCheckValueInvalid;
    }
    if (!error.empty()) {
        context.error(error);
        return kKeyFileNotWritten;
    }
    PrintLine(context, outcome.message());
    if (target) {
        const HeaderCheckResult check =
            CheckImageHeader(image, target->model, /*fromKey=*/true, /*appBufferValid=*/true);
        for (const UserMessage& m : check.messages) {
            context.print("\r\n" + m.title + "\r\n" + m.text + "\r\n");
        }
    }
    return agency.checkDrift(history, entry, kExitOk);
}

// The family's parameter check before a write. Errors refuse the write unless forced;
// warnings are shown and the write goes on, as there is nobody to ask.
bool ParameterCheckAllowsWrite(CliContext& context, const KeyImage& image, int targetModel) {
    ReportInputs inputs;
    inputs.targetModel = targetModel;
    inputs.clock = LocalClockNow();
    const ParameterCheckResult result = CheckParameters(image, CheckContext(inputs));
    if (!result.ran || (result.errors == 0 && result.warnings == 0)) return true;
    std::cerr << CrLfToLf(result.text);
    std::cerr << "The Parameter Check indicates potential problems.\nWarnings = " << result.warnings
              << "\nErrors = " << result.errors << '\n';
    if (result.errors == 0) return true;
    if (context.args().has("--force")) {
        context.error("writing in spite of the errors (--force)");
        return true;
    }
    context.error(std::string(kWriteErrorPrefix) +
                  "the parameter check found errors; nothing was written (--force writes anyway)");
    return false;
}

int WriteKey(CliContext& context, HistoryRecorder& history);

int RunWrite(CliContext& context) {
    HistoryRecorder history;
    ConfigureHistory(context, history);
    const int code = WriteKey(context, history);
    // Only what was recorded is sent: a write refused before the tool was opened left no row.
    KeyCommandAgency(context).push(history);
    return code;
}

int WriteKey(CliContext& context, HistoryRecorder& history) {
    if (!context.args().value("--target")) {
        context.error("write needs --target VALUE");
        return kExitUsage;
    }
    const auto target = TargetOption(context);
    if (!target) return kExitUsage;
    if (!DeviceOptionsValid(context)) return kExitUsage;
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kKeyFileUnreadable;
    }
    KeyImage image = *file.image;
    if (!ParameterCheckAllowsWrite(context, image, target->model)) return kKeyCheckRefused;

    KeySession session;
    const std::string& keyFile = context.args().positional[0];
    const std::int32_t opened = session.open(context, KeySession::Probe::SkipProbe);
    if (opened != kResultOk) {
        context.error(WriteErrorText(opened));
        HistoryEntry entry = KeyCommandEntry(HistoryOperation::Write, session, target, keyFile);
        entry.resultCode = opened;
        entry.resultText = WriteErrorText(opened);
        entry.image = image;
        RecordHistory(context, history, entry);
        return kKeyTransferFailed;
    }
    bool appBufferValid = true;
    PrepareKeyImage(image, target->model, appBufferValid);
    KeyWriteOutcome written = WriteKeyImage(session.device(), image);
    if (session.toolNeverAnswered(written.result)) {
        context.error(session.notAnswering());
        written.result = kResultNoCommunications;
    }
    {
        // The stamped image, with its check value, is what was sent.
        HistoryEntry entry = KeyCommandEntry(HistoryOperation::Write, session, target, keyFile);
        entry.resultCode = written.result;
        entry.resultText = written.message();
        entry.ok = written.ok();
        entry.image = image;
        RecordHistory(context, history, entry);
    }
    if (!written.ok()) {
        context.error(written.message());
        return kKeyTransferFailed;
    }
    if (!context.args().has("--no-verify")) {
        // Read the key back: a write is only done when the key holds what was sent.
        const KeyVerifyOutcome verify = VerifyKeyAgainst(session.device(), image);
        HistoryEntry entry = KeyCommandEntry(HistoryOperation::Verify, session, target, keyFile);
        entry.resultCode = verify.result;
        entry.resultText = verify.message();
        entry.ok = verify.ok();
        entry.image = HistoryReadImage(verify.result, verify.keyImage);
        RecordHistory(context, history, entry);
        if (!verify.ok()) {
            context.error(std::string(kWriteErrorPrefix) + "read-back: " + verify.message());
            // A key that does not hold what was sent is a failed write, not a difference.
            return kKeyTransferFailed;
        }
    }
    PrintLine(context, written.message());
    return kExitOk;
}

int RunVerify(CliContext& context) {
    if (!DeviceOptionsValid(context)) return kExitUsage;
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kKeyFileUnreadable;
    }
    KeySession session;
    const std::int32_t opened = session.open(context);
    HistoryRecorder history;
    ConfigureHistory(context, history);
    HistoryEntry entry = KeyCommandEntry(HistoryOperation::Verify, session, std::nullopt,
                                         context.args().positional[0]);
    if (opened != kResultOk) {
        context.error(ReadErrorText(opened));
        entry.resultCode = opened;
        entry.resultText = ReadErrorText(opened);
        RecordHistory(context, history, entry);
        KeyCommandAgency(context).push(history);
        return kKeyTransferFailed;
    }
    const KeyVerifyOutcome outcome = VerifyKeyAgainst(session.device(), *file.image);
    entry.resultCode = outcome.result;
    entry.resultText = outcome.message();
    entry.ok = outcome.ok();
    entry.image = HistoryReadImage(outcome.result, outcome.keyImage);
    RecordHistory(context, history, entry);
    KeyCommandAgency agency(context);
    agency.push(history);
    switch (outcome.verdict) {
        case VerifyVerdict::Same:
            PrintLine(context, outcome.message());
            return agency.checkDrift(history, entry, kExitOk);
        case VerifyVerdict::Different:
            PrintLine(context, outcome.message());
            return agency.checkDrift(history, entry, kKeyDifferent);
        case VerifyVerdict::InvalidCheckValue:
            context.error(outcome.message());
            return kKeyCheckValueInvalid;
        case VerifyVerdict::ReadFailed:
            break;
    }
    context.error(outcome.message());
    return kKeyTransferFailed;
}

const OptionSpec kFailOnDrift = {
    "--fail-on-drift", "",
    "exit 1 when the key is not the key last written for its monitor ID (agency record, else "
    "the key history)"};

constexpr std::string_view kExitCodes = " Exit 4 when the programmer or the key fails.";

const bool kRegistered =
    RegisterCliCommand({"status", "[--device PATH | --port N] [--dk]",
                        "Prints whether a key is inserted and the programmer's firmware version "
                        "and revision." +
                            std::string(kExitCodes),
                        WithDeviceOptions({}), 0, 0, RunStatus}) &&
    RegisterCliCommand(
        {"read", "-o FILE [--target VALUE] [--device PATH | --port N] [--dk]",
         "Reads the key into FILE; nothing is written unless the read succeeds with a valid "
         "check value. With --target also the identification warnings." +
             std::string(kExitCodes),
         WithHistoryOptions({{"-o", "FILE", "where the 512 bytes go"},
                             {"--target", "VALUE", "compare the key's identification"},
                             kFailOnDrift}),
         0, 0, RunRead}) &&
    RegisterCliCommand(
        {"write", "FILE --target VALUE [--force] [--no-verify] [--device PATH | --port N] [--dk]",
         "Writes a key file to the key: parameter check, identification and check value, "
         "write, then a read-back." +
             std::string(kExitCodes),
         WithHistoryOptions({{"--target", "VALUE", "the target the key is for"},
                             {"--force", "", "write even when the parameter check finds errors"},
                             {"--no-verify", "", "skip the read-back"}}),
         1, 1, RunWrite}) &&
    RegisterCliCommand(
        {"verify", "FILE [--device PATH | --port N] [--dk]",
         "Compares the key with a key file, all 512 bytes: exit 1 when they differ." +
             std::string(kExitCodes),
         WithHistoryOptions({kFailOnDrift}), 1, 1, RunVerify});

}  // namespace

}  // namespace corvane::cli
