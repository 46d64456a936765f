// SPDX-License-Identifier: GPL-3.0-or-later
// The help files keep the topic contract the help viewer, F1 and the check log rely on: one
// <h2 id="..."> per topic, the contents first, a topic for every window of the family, every
// link leading to a topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resources/help_files.h"
#include "tests/support/help_topic_ids.h"

namespace {

// One h2 heading of a help file with the text that follows it; a heading without an id attribute
// keeps an empty id.
struct Topic {
    std::string id;
    std::string title;
    std::string body;  // everything between this heading and the next one
};

// Reads the whole file from CORVANE_HELP_DIR in binary. A file that cannot be opened puts no
// characters into the stream, so the result is an empty string, which SetUp reports as a missing
// file.
std::string ReadHelpFile(const std::string& name) {
    std::ifstream in(std::string(CORVANE_HELP_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text a reader sees: tags dropped, entities and white space left as they are.
std::string VisibleText(const std::string& html) {
    // Everything from a '<' up to the next '>' is dropped, and so is a lone '>' outside a tag:
    // "a<b>c</b>" gives "ac", and "1 > 0" gives "1  0".
    std::string out;
    bool inTag = false;
    for (char c : html) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            out += c;
    }
    return out;
}

// True when any letter or digit is present. The lambda takes unsigned char so that isalnum stays
// defined for bytes above 127.
bool HasWords(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Topics in file order. A heading without an id is kept with an empty id so that the test
// can report it.
std::vector<Topic> Topics(const std::string& html) {
    // Headings are looked for only before the last "</body>". Without one, end is npos, so every
    // heading is taken and the last body runs to the end of the file.
    std::vector<Topic> topics;
    const std::size_t end = html.rfind("</body>");
    std::size_t pos = html.find("<h2");
    while (pos != std::string::npos && pos < end) {
        // A heading whose '>' or "</h2>" is missing ends the scan, so it and every later heading
        // are left out.
        const std::size_t tagEnd = html.find('>', pos);
        const std::size_t close = html.find("</h2>", tagEnd);
        if (tagEnd == std::string::npos || close == std::string::npos) break;
        Topic t;
        // For <h2 id="glossary">Glossary</h2>, tag is `<h2 id="glossary"`, the id starts 4
        // characters after `id="`, and it ends at the next quote: "glossary".
        const std::string tag = html.substr(pos, tagEnd - pos);
        const std::size_t idAt = tag.find("id=\"");
        if (idAt != std::string::npos)
            t.id = tag.substr(idAt + 4, tag.find('"', idAt + 4) - (idAt + 4));
        t.title = VisibleText(html.substr(tagEnd + 1, close - tagEnd - 1));
        // The body runs from just after the 5-character "</h2>" to the next heading or to
        // "</body>", whichever comes first.
        const std::size_t next = std::min(html.find("<h2", close), end);
        t.body = html.substr(close + 5, next - close - 5);
        topics.push_back(t);
        // Reaching end means no further heading lies inside the body, so the loop stops.
        pos = next == end ? std::string::npos : next;
    }
    return topics;
}

// Only same-page fragment links (href="#...") are collected, without the '#'. Links to other files
// or sites are not collected.
std::vector<std::string> LinkTargets(const std::string& html) {
    std::vector<std::string> targets;
    const std::string marker = "href=\"#";
    for (std::size_t pos = html.find(marker); pos != std::string::npos;
         pos = html.find(marker, pos + 1)) {
        const std::size_t start = pos + marker.size();
        targets.push_back(html.substr(start, html.find('"', start) - start));
    }
    return targets;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool IsCheckRuleTopic(const std::string& id) {
    return id.rfind("check-", 0) == 0;
}

// Topics every family's file has.
std::vector<std::string> CommonIds() {
    // Copied into a vector so that each family's form ids can be appended to it.
    return {std::begin(corvane::testing::kCommonHelpTopics),
            std::end(corvane::testing::kCommonHelpTopics)};
}

// One help file with the form topic ids it must have, and whether the yellow-trap test applies to
// it.
struct Family {
    std::string_view file;
    std::vector<std::string> forms;
    bool yellowTrap;  // the family's flashing-yellow-arrow pairs have yellow trap detect
};

// Lets gtest name the parameter by its file in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const Family& family, std::ostream* os) {
    *os << family.file;
}

const std::vector<Family>& Families() {
    // Built once, on the first call, and shared by the suite instantiation below.
    static const std::vector<Family> families = {
        {corvane::kVtrHelpFile,
         {"frmVtrUnitData", "frmVtrPermissives", "frmVtrLOS", "frmVtrMultiple", "frmVtrClearance",
          "frmVtrCurrentSense", "frmVtrFieldCheck", "frmVtrYellowDisable", "frmVtrVirtual",
          "frmVtrFYA"},
         true},
        {corvane::kVtr2HelpFile,
         {"frmVtr2UnitData", "frmVtr2Permissives1", "frmVtr2Permissives2", "frmVtr2LOS",
          "frmVtr2Multiple", "frmVtr2Clearance", "frmVtr2CurrentSense", "frmVtr2FieldCheck",
          "frmVtr2YellowDisable", "frmVtr2Virtual", "frmVtr2FYA", "frmVtr2SpecialFunction"},
         true},
        {corvane::kRpnHelpFile,
         {"frmRpnUnitData", "frmRpnPermissives", "frmRpnMultiple", "frmRpnClearance",
          "frmRpnYellowDisable", "frmRpnRedFail"},
         false},
    };
    return families;
}

class HelpFile : public testing::TestWithParam<Family> {
  protected:
    // Each test reads and parses its file afresh. A failed ASSERT here skips the test body, so the
    // tests may call topics_.front() without checking.
    void SetUp() override {
        html_ = ReadHelpFile(std::string(GetParam().file));
        ASSERT_FALSE(html_.empty()) << "no help file " << GetParam().file;
        topics_ = Topics(html_);
        ASSERT_FALSE(topics_.empty());
    }
    std::string html_;
    std::vector<Topic> topics_;
};

TEST_P(HelpFile, OpensWithTheContents) {
    EXPECT_EQ(topics_.front().id, "contents");
    EXPECT_NE(html_.find("<html>"), std::string::npos);
    EXPECT_NE(html_.find("</html>"), std::string::npos);
}

TEST_P(HelpFile, EveryContractTopicExistsOnceAndSaysSomething) {
    // Empty ids are counted too, so two headings without an id also show up as "" used twice.
    std::map<std::string, int> seen;
    for (const Topic& t : topics_) {
        EXPECT_FALSE(t.id.empty()) << "a heading without an id: " << t.title;
        ++seen[t.id];
    }
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << "topic id used twice: " << id;

    // The common topics come first, then this family's forms. The first missing one ends the test
    // through ASSERT_NE.
    std::vector<std::string> expected = CommonIds();
    expected.insert(expected.end(), GetParam().forms.begin(), GetParam().forms.end());
    for (const std::string& id : expected) {
        const auto it = std::find_if(topics_.begin(), topics_.end(),
                                     [&](const Topic& t) { return t.id == id; });
        ASSERT_NE(it, topics_.end()) << "missing topic " << id;
        EXPECT_TRUE(HasWords(it->title)) << id << " has no title";
        // The body must have a letter or digit once tags are removed; markup alone counts as
        // empty.
        EXPECT_TRUE(HasWords(VisibleText(it->body))) << id << " is empty";
    }
}

TEST_P(HelpFile, EveryLinkLeadsToATopic) {
    // A link may lead to a topic or to a place inside one (an id of a heading or paragraph).
    std::set<std::string> ids;
    for (const Topic& t : topics_) ids.insert(t.id);
    // The leading space keeps attributes such as data-id from counting as ids. Ids of paragraphs
    // and other elements inside a topic are link targets as well.
    const std::string marker = " id=\"";
    for (std::size_t pos = html_.find(marker); pos != std::string::npos;
         pos = html_.find(marker, pos + 1)) {
        const std::size_t start = pos + marker.size();
        ids.insert(html_.substr(start, html_.find('"', start) - start));
    }
    for (const std::string& target : LinkTargets(html_)) {
        if (IsCheckRuleTopic(target)) continue;  // the check-rule fragments bring their own
        EXPECT_TRUE(ids.count(target)) << "link to a missing topic #" << target;
    }
}

TEST_P(HelpFile, TheContentsLeadToEveryTopic) {
    // Only the links inside the contents topic's own body count. A link to a topic from elsewhere
    // in the file does not satisfy this test.
    const std::vector<std::string> links = LinkTargets(topics_.front().body);
    const std::set<std::string> linked(links.begin(), links.end());
    for (const Topic& t : topics_) {
        if (t.id == "contents" || IsCheckRuleTopic(t.id)) continue;
        EXPECT_TRUE(linked.count(t.id)) << "the contents do not list " << t.id;
    }
}

TEST_P(HelpFile, NoPlaceholderIsLeftOver) {
    // Leftover template markers, found by the bare braces anywhere in the file.
    EXPECT_EQ(html_.find("{{"), std::string::npos);
    EXPECT_EQ(html_.find("}}"), std::string::npos);
}

TEST_P(HelpFile, YellowTrapDetectIsExplainedWhereTheFamilyHasIt) {
    if (!GetParam().yellowTrap) GTEST_SKIP() << "no yellow trap detect in this family";
    // Lowercased visible text, so the phrase matches in any case and even when tags split it.
    std::string lower = VisibleText(html_);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(lower.find("yellow trap"), std::string::npos);
}

TEST_P(HelpFile, TheGlossaryExplainsEveryTermOfTheTrade) {
    const auto glossary = std::find_if(topics_.begin(), topics_.end(),
                                       [](const Topic& t) { return t.id == "glossary"; });
    ASSERT_NE(glossary, topics_.end());
    // The terms, each as the heading of its entry.
    std::string terms;
    // Each <dt ...> up to its </dt> gives one term. The newline between terms keeps a search from
    // matching across two entries.
    for (std::size_t pos = glossary->body.find("<dt"); pos != std::string::npos;
         pos = glossary->body.find("<dt", pos + 1))
        terms +=
            VisibleText(glossary->body.substr(pos, glossary->body.find("</dt>", pos) - pos)) + "\n";
    std::transform(terms.begin(), terms.end(), terms.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matching is by substring, so "permissive" is also met by a "permissives" entry and "channel"
    // by "protected channel".
    for (const char* term : {"conflict monitor",
                             "permissive",
                             "channel",
                             "don't walk",
                             "flashing yellow arrow",
                             "olp",
                             "protected channel",
                             "hdsp",
                             "amu",
                             "field check",
                             "lack of signal",
                             "red fail",
                             "current sense",
                             "virtual channel",
                             "check value",
                             "clearance",
                             "dual indication",
                             "yellow disable",
                             "yellow trap",
                             "dark channel map",
                             "load switch"})
        EXPECT_NE(terms.find(term), std::string::npos) << "the glossary lacks " << term;
}

// Every picture is there, and says in words what it shows for a reader who cannot see it; the
// main window and every form of the family have one.
TEST_P(HelpFile, EveryPictureExistsAndHasItsTextAlternative) {
    for (const Topic& t : topics_) {
        for (std::size_t pos = t.body.find("<img"); pos != std::string::npos;
             pos = t.body.find("<img", pos + 1)) {
            // The tag runs up to its first '>', so src and alt are read only from within the <img>
            // tag.
            const std::string tag = t.body.substr(pos, t.body.find('>', pos) - pos);
            const std::size_t src = tag.find("src=\"");
            // A picture without src or alt ends the whole test, so later pictures go unchecked.
            ASSERT_NE(src, std::string::npos) << t.id;
            const std::string file = tag.substr(src + 5, tag.find('"', src + 5) - (src + 5));
            // src is taken relative to the help directory, the same one ReadHelpFile reads from.
            std::ifstream picture(std::string(CORVANE_HELP_DIR) + "/" + file, std::ios::binary);
            EXPECT_TRUE(picture.good()) << t.id << ": no picture " << file;
            const std::size_t alt = tag.find("alt=\"");
            ASSERT_NE(alt, std::string::npos) << t.id << ": " << file << " has no alt text";
            const std::string text = tag.substr(alt + 5, tag.find('"', alt + 5) - (alt + 5));
            // More than 20 characters of alt text are required; a one-word label fails.
            EXPECT_GT(text.size(), 20u) << t.id << ": " << file << " says too little";
        }
    }
    // Besides each form of the family, frmMain must have a topic with at least one picture in its
    // body.
    std::vector<std::string> pictured = GetParam().forms;
    pictured.push_back("frmMain");
    for (const std::string& id : pictured) {
        const auto it = std::find_if(topics_.begin(), topics_.end(),
                                     [&](const Topic& t) { return t.id == id; });
        ASSERT_NE(it, topics_.end());
        EXPECT_NE(it->body.find("<img"), std::string::npos) << id << " has no picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, HelpFile, testing::ValuesIn(Families()),
                         [](const testing::TestParamInfo<Family>& info) {
                             // The test name is the file name cut at its first dot, as in
                             // "name.html" giving "name"; a name without a dot is kept whole.
                             std::string name(info.param.file);
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
