// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane {

namespace {

// Where a text names the maker.
constexpr std::string_view kMakerMark = "%MAKER%";

// One table entry. The text is a view of a string literal and stays valid for the whole program.
struct ResString {
    int number;
    std::string_view text;
};

// Sorted by number. Line breaks are CR LF; a trailing "_" joins the next number's text.
constexpr ResString kTable[] = {
    {100, "Help"},
    {101, "Cancel"},
    {102, "< &Back"},
    {103, "&Next >"},
    {104, "&Finish"},

    {1000, "Introduction"},
    {1001, "Parameter Setup Wizard"},
    {1002, "&Skip this screen in the future."},
    {1003,
     "The Parameter Setup Wizard will help you create a basic setup for the data key.\r\n\r\n_"},
    {1004, "You can press Back at any time to change selections.\r\n\r\n_"},
    {1005, "Press Next to begin."},

    {2000, "Warranty Disclaimer"},
    {2002, "Select channels that are assigned to Pedestrian phases:"},
    {2003, "Are the Dont Walk signals monitored?"},
    {2004, "Yes"},
    {2005, "No"},
    {2006, "Select the Output Assembly configuration that matches the cabinet setup:"},
    {2007, "Unit Configuration"},
    {2008,
     "(Answering \"No\" will automatically disable Red Fail, R+Y and R+G Dual Indication, "
     "and Red Field Checking for the selected Pedestrian channels.)"},
    {2009, "Pedestrian Channels"},
    {2014, "Select Left and Right Turn channels with only Green and Yellow Arrows:\r\n_"},
    {2015, "(No Red Arrow signal)"},
    {2020, "Two Section (G and Y) Turn Channels"},
    {2030, "If Flashing Yellow Arrows (FYA) are used, Select the Mode and Channel Pairs:"},
    {2031, "Green Arrow Group 1,3,5,7 (FYA)"},
    {2032, "Green Arrow Group 9,10,11,12 (FYAC)"},
    {2033, "Green Arrow Group 1,3,5,7 (FYAC MODE H)"},
    {2034, "FYA Channel Enables:"},
    {2040, "Select channels that are not used: (No load switch installed)"},
    {2041, "Unused Channels"},
    {2051, "Assembly #1"},
    {2052, "Assembly #2"},
    {2053, "Assembly #3"},
    {2054, "Assembly #4"},

    {3000, "Finished!"},
    {3001, "The Parameter Setup Wizard is finished collecting information. \r\n\r\n_"},
    {3002, "To initailize your data key buffer press Finish!"},
    {3100, "Save current settings as default"},

    {10000, "Data Buffer Created"},
    {10100, "The data buffer has been initailized.\r\n\r\nWarning...\r\n\r\n_"},
    {10101, "The following parameters have NOT been configured and \r\n_"},
    {10102, "must be set manually:\r\n_"},
    {10103, "     Permissives\r\n_"},
    {10104, "     Dark Channel Maps 1, 2, 3\r\n_"},
    {10105, "     Current Sense Threshold Parameters\r\n_"},
    {10106, "     Virtual Channel Assignments\r\n_"},
    {10107, "     FYA Parameters\t\r\n_"},
    {10108, "     Unit Data"},
    {10110, "All Parameters should now be completed and checked for proper\r\n_"},
    {10111, "setup and consistency with the intersection configuration."},
    {10300, "OK"},
    {10400, "The data buffer has been initailized.\r\n\r\nWarning...\r\n\r\n_"},
    {10401, "The following parameters have NOT been configured and \r\n_"},
    {10402, "must be set manually:\r\n_"},
    {10403, "    Permissives\r\n_"},
    {10404, "    Unit Data"},

    {25000, "Warranty Disclaimer:\r\n\r\n_"},
    {25001,
     "This program and the key images it creates are provided by %MAKER% \"as is\", "
     "without warranty of any kind, express or implied, including but not limited to the "
     "warranties of merchantability, fitness for a particular purpose and "
     "noninfringement.\r\n\r\n_"},
    {25002,
     "The setup that this wizard creates is a starting point only. Every parameter must "
     "be completed and checked by qualified personnel against the intersection "
     "configuration, the cabinet wiring and the signal timing before a Data Key made "
     "from it is put into service.\r\n\r\n_"},
    {25003,
     "In no event shall %MAKER% be liable for any claim, damages or other liability "
     "arising from the use of this program or of Data Keys programmed with it.\r\n\r\n_"},
    {25004, "If you do not agree with these terms please press Cancel."},

    {30001, "Select the HDSP channels that are Enabled:"},
    {30002, "Output Assembly #1 - Channel Enable Configuration"},
    {30003, "Flashing Yellow Arrow"},
    {30004,
     "If Flashing Yellow Arrows are used, Select the OLP (R,Y,fY) and Protected (Ga) "
     "Channel Pairs, and Enable the Pair:"},
    {30005, "Output Assembly #2 - Channel Enable Configuration"},
    {30010, "FYA Channel Enable"},
    {30011, "OLP Channel (R,Y,fY)"},
    {30012, "Flash Rate Detect"},
    {30013, "Protected Channel (G)"},
    {30014, "Red-Yellow Enable"},
    {30015, "Opposing Thru Channel"},
    {30016, "Yellow Trap Detect"},
};

// Binary search, which needs kTable sorted by number with no duplicates. For 2010 lower_bound
// lands on 2014, the numbers differ, and the result is nullptr.
const ResString* Find(int number) {
    const auto* it = std::lower_bound(std::begin(kTable), std::end(kTable), number,
                                      [](const ResString& r, int n) { return r.number < n; });
    return it != std::end(kTable) && it->number == number ? it : nullptr;
}

// Replaces every mark with makerName. The search resumes after each mark in the source text, so a
// maker name that itself contains the mark is not expanded again. "by %MAKER% as is" with name "X"
// gives "by X as is".
std::string WithMaker(std::string_view text, std::string_view makerName) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(kMakerMark); at != std::string_view::npos;
         at = text.find(kMakerMark, from)) {
        out.append(text.substr(from, at - from));
        out.append(makerName);
        from = at + kMakerMark.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

// Tests only for an exact entry; the chain a text continues into is not checked.
bool HasResString(int number) {
    return Find(number) != nullptr;
}

// 1003 ends in "_" and is joined with 1004, which also ends in "_", then with 1005, which does
// not, so the result is three texts. A missing next number ends the chain with what was joined so
// far. An unknown first number gives "".
std::string GetResString(int number, std::string_view makerName) {
    std::string joined;
    // The table is finite and sorted, so a chain of continuations ends by itself; the bound
    // only guards against a table edited into a loop.
    for (std::size_t step = 0; step < std::size(kTable); ++step, ++number) {
        const ResString* r = Find(number);
        if (!r) break;
        std::string_view text = r->text;
        // Each text's "_" is dropped before the maker is put in, so only a trailing "_" marks a
        // continuation.
        const bool continues = text.ends_with('_');
        if (continues) text.remove_suffix(1);
        joined += WithMaker(text, makerName);
        if (!continues) break;
    }
    return joined;
}

}  // namespace corvane
