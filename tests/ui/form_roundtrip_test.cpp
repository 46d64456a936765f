// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a form on an image and saving it unchanged rewrites only the form's own bytes, and
// only by the normalisations of its category, over many random images.
#include <QTest>

#include <functional>
#include <random>

#include "form_test_support.h"
#include "params/fya.h"
#include "params/unit_data.h"

using namespace corvane;
using namespace corvane::test;

namespace {

using Normalise = std::function<void(KeyImage&)>;

// A text field as a form reads and writes it: up to the first 0 byte, blanks trimmed at both
// ends, then 0 bytes to the end of the field.
void TidyText(KeyImage& k, std::size_t first) {
    std::size_t n = 0;
    while (n < 40 && k[first + n] != 0) ++n;
    std::size_t begin = 0;
    while (begin < n && k[first + begin] == ' ') ++begin;
    std::size_t end = n;
    while (end > begin && k[first + end - 1] == ' ') --end;
    std::array<std::uint8_t, 40> field{};
    for (std::size_t i = begin; i < end; ++i) field[i - begin] = k[first + i];
    for (std::size_t i = 0; i < 40; ++i) k[first + i] = field[i];
}

// Ethernet flags keep bits 0, 1 and 7; the host name is read up to a 0 byte or blank, upper
// case, and the rest of its field written 0.
void TidyEthernet(KeyImage& k, std::size_t flags) {
    k[flags] &= 0x83;
    const std::size_t host = flags + 13;
    bool ended = false;
    for (std::size_t i = 0; i < 15; ++i) {
        std::uint8_t& b = k[host + i];
        if (b == 0 || b == ' ') ended = true;
        if (ended) {
            b = 0;
        } else if (b >= 'a' && b <= 'z') {
            b = static_cast<std::uint8_t>(b - 32);
        }
    }
}

// Random bytes everywhere, then what a save needs to pass its checks: a valid AMU combination
// and a host name of allowed characters.
KeyImage RandomImage(std::mt19937& random, Family family) {
    KeyImage k{};
    for (auto& b : k) b = static_cast<std::uint8_t>(random());
    // Short texts are more telling than 40 random bytes: end most of them early.
    for (std::size_t first : {176u, 216u, 245u, 285u, 82u})
        if (random() % 2) k[first + random() % 40] = 0;
    if (family == Family::Vtr) {
        static constexpr std::uint8_t kValid[][4] = {
            {6, 0, 0, 0},  {6, 6, 0, 0},  {6, 6, 6, 0},   {6, 6, 6, 6},  {6, 6, 14, 0},
            {6, 0, 14, 0}, {14, 0, 0, 0}, {14, 0, 14, 0}, {14, 0, 6, 0}, {14, 0, 6, 6}};
        const auto& combo = kValid[random() % 10];
        for (int i = 0; i < 4; ++i) k[172 + i] = combo[i];
    }
    // Vtr current sense: a save refuses thresholds above 95 %.
    if (family == Family::Vtr)
        for (std::size_t i = 118; i <= 145; ++i) k[i] = static_cast<std::uint8_t>(k[i] % 96);
    if (family == Family::Rpn && random() % 2) k[81] = static_cast<std::uint8_t>(random() % 6);
    const std::size_t host = EthernetFlagsOffset(family) + 13;
    static const char kHostChars[] = "abyzABYZ0189-";
    const std::size_t length = 1 + random() % 15;
    for (std::size_t i = 0; i < length; ++i) k[host + i] = kHostChars[random() % 13];
    if (length < 15) k[host + length] = (random() % 2) ? 0 : ' ';
    return k;
}

// The last byte of a set keeps the bits of the channels the form shows; its spare bits come
// out 0.
Normalise SpareBits(std::initializer_list<std::size_t> offsets, std::uint8_t keep) {
    std::vector<std::size_t> list(offsets);
    return [list, keep](KeyImage& k) {
        for (std::size_t i : list) k[i] &= keep;
    };
}

void TidyVirtual(KeyImage& k, std::size_t first) {
    for (std::size_t i = first; i < first + 12; ++i) {
        const int source = k[i] & 0x1F;
        k[i] = source >= 1 && source <= 28 ? k[i] & 0x7F : 0;
    }
}

void TidyFya(KeyImage& k, Family family) {
    for (int pair = 1; pair <= FyaPairCount(family); ++pair) {
        const FyaOffsets o = FyaPairOffsets(family, pair);
        k[o.olp] &= 0x7F;
        for (std::size_t i : {o.protectedChannel, o.opposing})
            k[i] =
                static_cast<std::uint8_t>((k[i] & 0x40) | ((k[i] & 0x3F) <= 32 ? k[i] & 0x3F : 0));
    }
}

struct Subject {
    const char* name;
    int model;
    int chMax;
    Normalise normalise;
};

std::vector<Subject> Subjects() {
    return {
        {"frmVtrPermissives", 41, 32, [](KeyImage&) {}},
        {"frmVtr2Permissives1", 50, 32, [](KeyImage&) {}},
        {"frmVtr2Permissives2", 50, 32, [](KeyImage&) {}},
        {"frmRpnPermissives", 8, 32,
         [](KeyImage& k) {
             for (int r = 1; r <= 17; ++r) {
                 std::uint32_t row = k[3 * r - 2] | k[3 * r - 1] << 8 | k[3 * r] << 16;
                 row &= 0x3FFFFu & ~((1u << r) - 1);
                 for (int i = 0; i < 3; ++i)
                     k[3 * r - 2 + i] = static_cast<std::uint8_t>(row >> (8 * i));
             }
         }},
        {"frmVtrLOS", 41, 32, [](KeyImage&) {}},
        {"frmVtr2LOS", 50, 32, [](KeyImage&) {}},
        {"frmVtrMultiple", 41, 32, [](KeyImage&) {}},
        {"frmVtr2Multiple", 51, 28, [](KeyImage&) {}},
        {"frmRpnMultiple", 8, 32, SpareBits({57, 60, 63}, 0x03)},
        {"frmVtrClearance", 40, 32, [](KeyImage&) {}},
        {"frmVtr2Clearance", 50, 32, [](KeyImage&) {}},
        {"frmRpnClearance", 7, 32, SpareBits({66, 69}, 0x03)},
        {"frmVtrYellowDisable", 41, 32, SpareBits({106}, 0x0F)},
        {"frmVtr2YellowDisable", 50, 28, [](KeyImage&) {}},
        {"frmRpnYellowDisable", 8, 32, SpareBits({72}, 0x03)},
        {"frmVtrFieldCheck", 45, 32, [](KeyImage&) {}},
        {"frmVtr2FieldCheck", 51, 32, [](KeyImage&) {}},
        {"frmRpnRedFail", 8, 32, SpareBits({54}, 0x03)},
        {"frmVtrUnitData", 46, 32,
         [](KeyImage& k) {
             if (k[158] < 6 || k[158] > 16) k[158] = 6;
             k[159] &= 0x01;
             TidyText(k, 176);
             TidyText(k, 216);
             TidyEthernet(k, 256);
         }},
        {"frmVtr2UnitData", 50, 32,
         [](KeyImage& k) {
             if (k[227] < 6 || k[227] > 16) k[227] = 6;
             k[228] &= 0x07;
             TidyText(k, 245);
             TidyText(k, 285);
             TidyEthernet(k, 325);
         }},
        {"frmVtr2UnitData", 51, 28,
         [](KeyImage& k) {
             if (k[227] < 6 || k[227] > 16) k[227] = 6;
             k[228] &= 0x07;
             k[244] &= 0x0F;
             TidyText(k, 245);
             TidyText(k, 285);
             TidyEthernet(k, 325);
         }},
        {"frmRpnUnitData", 8, 32,
         [](KeyImage& k) {
             if (k[73] != 0 && (k[73] < 4 || k[73] > 16)) k[73] = 6;
             k[75] &= 0x07;
             for (std::size_t port : {76u, 77u}) {
                 std::uint8_t& b = k[port];
                 b = static_cast<std::uint8_t>((b & 0x07) | ((b & 0x10) ? (b & 0x18) : 0));
             }
             if (k[81] > 5) k[78] = k[79] = k[80] = k[81] = 0;
             TidyText(k, 82);
             std::uint8_t& fya = k[122];
             fya = static_cast<std::uint8_t>((fya & 0x4F) | ((fya & 0x80) ? (fya & 0x90) : 0));
             TidyEthernet(k, 123);
         }},
        // Virtual channels: a source above 28 is none and saved 0, bit 7 is written 0.
        {"frmVtrVirtual", 41, 32, [](KeyImage& k) { TidyVirtual(k, 160); }},
        {"frmVtr2Virtual", 50, 32, [](KeyImage& k) { TidyVirtual(k, 229); }},
        // Special functions: every bit as stored.
        {"frmVtr2SpecialFunction", 50, 32, [](KeyImage&) {}},
        // FYA: bit 7 written 0, protected and opposing channels above 32 written 0.
        {"frmVtrFYA", 41, 32, [](KeyImage& k) { TidyFya(k, Family::Vtr); }},
        {"frmVtr2FYA", 50, 32, [](KeyImage& k) { TidyFya(k, Family::Vtr2); }},
        // Current sense: Vtr enables of channels 25-28 only; every Vtr2 code reads back.
        {"frmVtrCurrentSense", 41, 32, [](KeyImage& k) { k[110] &= 0x0F; }},
        {"frmVtr2CurrentSense", 50, 32, [](KeyImage&) {}},
        {"frmVtr2CurrentSense", 51, 28, [](KeyImage&) {}},
    };
}

}  // namespace

class FormRoundTripTest : public QObject {
    Q_OBJECT
  private slots:
    void unchangedSaveOnlyNormalises();
};

void FormRoundTripTest::unchangedSaveOnlyNormalises() {
    std::mt19937 random(4242);
    constexpr int kImages = 300;
    for (const Subject& s : Subjects()) {
        FormShell shell(s.model, 1, s.chMax);
        const Family family = shell.state.options.family();
        ParameterForm* form = shell.open(s.name);
        QVERIFY(form);
        const FormInfo& info = form->info();
        for (int n = 0; n < kImages; ++n) {
            const KeyImage image = RandomImage(random, family);
            shell.state.setKeyBuffer(image);  // as read from a key, check value and all
            form->RefreshForm();
            Save(form);
            if (!shell.dialogs.messages().empty()) {
                QFAIL(qPrintable(QStringLiteral("%1 refused image %2: %3")
                                     .arg(QLatin1String(s.name))
                                     .arg(n)
                                     .arg(shell.dialogs.messages()[0].text)));
            }
            KeyImage expected = image;
            s.normalise(expected);
            SetBufferCRC(expected);
            const KeyImage& saved = shell.state.KeyBuffer();
            for (std::size_t i = 0; i < kKeySize; ++i) {
                if (saved[i] == expected[i]) continue;
                QFAIL(qPrintable(QStringLiteral("%1 image %2 offset %3 (%4 the form's): stored %5, "
                                                "saved %6, expected %7")
                                     .arg(QLatin1String(s.name))
                                     .arg(n)
                                     .arg(i)
                                     .arg(QLatin1String(info.owns(i) ? "one of" : "not"))
                                     .arg(image[i])
                                     .arg(saved[i])
                                     .arg(expected[i])));
            }
            QVERIFY(!form->FormDirty());
        }
    }
}

QTEST_MAIN(FormRoundTripTest)
#include "form_roundtrip_test.moc"
