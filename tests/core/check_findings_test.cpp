// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "reports/parameter_check.h"
#include "tests/support/check_rule_cases.h"

namespace corvane {
namespace {

using testing::CheckRuleCase;
using testing::CheckRuleCases;

ParameterCheckContext Context(int model) {
    return {model, false, "14:05:09", "Friday, March 07, 2025"};
}

std::vector<std::string> Lines(const std::string& text) {
    // Text after the last CR LF is dropped, and indexes count from 0, the same way
    // CheckFinding::line counts.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    return lines;
}

// The findings and the report text agree: one finding per ERROR or Warning line, at that
// line, with its severity, in text order; the counts match.
void ExpectFindingsMatchText(const ParameterCheckResult& r) {
    const std::vector<std::string> lines = Lines(r.text);
    std::vector<int> findingLines;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        // Only lines beginning with exactly "ERROR" or "Warning" count, with the case as written.
        if (lines[i].starts_with("ERROR") || lines[i].starts_with("Warning"))
            findingLines.push_back(i);
    }
    ASSERT_EQ(r.findings.size(), findingLines.size()) << r.text;
    EXPECT_EQ(r.findings.size(), static_cast<std::size_t>(r.errors + r.warnings));
    for (std::size_t k = 0; k < r.findings.size(); ++k) {
        const CheckFinding& f = r.findings[k];
        // The k-th finding must sit on the k-th such line, so the findings keep text order and
        // none is missing or extra.
        EXPECT_EQ(f.line, findingLines[k]);
        // A finding is an error exactly when its line starts with ERROR; otherwise it is a
        // warning.
        EXPECT_EQ(f.error, lines[static_cast<std::size_t>(f.line)].starts_with("ERROR"))
            << lines[static_cast<std::size_t>(f.line)];
        EXPECT_FALSE(f.form.empty()) << f.rule;
        EXPECT_FALSE(f.rule.empty());
        // Every channel a finding names is in its line.
        for (int n : f.channels)
            EXPECT_NE(lines[static_cast<std::size_t>(f.line)].find(std::to_string(n)),
                      std::string::npos)
                << n << " in " << lines[static_cast<std::size_t>(f.line)];
    }
}

class CheckFindingsByRule : public ::testing::TestWithParam<CheckRuleCase> {};

TEST_P(CheckFindingsByRule, FindingLeadsToItsFormControlAndChannels) {
    const CheckRuleCase& c = GetParam();
    const ParameterCheckResult r = CheckParameters(c.image, Context(c.model));
    ASSERT_TRUE(r.ran);
    ExpectFindingsMatchText(r);
    // Takes the first finding of the case's rule; the case's form, control and channels must match
    // that finding.
    const auto it = std::find_if(r.findings.begin(), r.findings.end(),
                                 [&](const CheckFinding& f) { return f.rule == c.rule; });
    ASSERT_NE(it, r.findings.end()) << c.rule << " not found in\n" << r.text;
    EXPECT_EQ(it->family, FamilyOf(c.model));
    EXPECT_EQ(it->form, c.form);
    EXPECT_EQ(it->control, c.control);
    EXPECT_EQ(it->channels, c.channels);
    // A yellow input disabled against a setting that needs it is fixed at either end: the
    // finding leads to the channel's box in the yellow-disable form as well.
    if (c.rule.starts_with("check-yellow-disable-")) {
        // Indexed by the Family value, with the empty name in slot 0; the slots take Vtr, Vtr2 and
        // Rpn as 1, 2 and 3.
        const char* forms[] = {"", "frmVtrYellowDisable", "frmVtr2YellowDisable",
                               "frmRpnYellowDisable"};
        EXPECT_EQ(it->otherForm, forms[static_cast<int>(FamilyOf(c.model))]);
        ASSERT_EQ(c.channels.size(), 1u);
        // Boxes in the yellow-disable form count from 0, so channel n is box n - 1.
        EXPECT_EQ(it->otherControl, testing::check_cases::Box("chkEnableCh", c.channels[0] - 1));
        EXPECT_EQ(it->otherFormName, "Yellow Disable");
    } else {
        EXPECT_TRUE(it->otherForm.empty()) << it->otherForm;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRules, CheckFindingsByRule, ::testing::ValuesIn(CheckRuleCases()),
                         [](const ::testing::TestParamInfo<CheckRuleCase>& info) {
                             // gtest accepts only letters, digits and underscores in test names,
                             // so each instance uses the case's name rather than its rule id,
                             // which holds hyphens.
                             return info.param.name;
                         });

TEST(CheckFindings, EveryRuleOfEveryFamilyHasACraftedImage) {
    const std::vector<CheckRuleCase> cases = CheckRuleCases();
    // None is left out here; NoFamilyNoFindings checks that it has no rules.
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        std::set<std::string> crafted;
        for (const CheckRuleCase& c : cases)
            if (FamilyOf(c.model) == family) crafted.insert(c.rule);
        std::set<std::string> rules;
        for (std::string_view id : CheckRuleIds(family)) {
            EXPECT_TRUE(id.starts_with("check-")) << id;
            EXPECT_TRUE(rules.insert(std::string(id)).second) << "twice: " << id;
        }
        // Comparing the sets means each rule id has a crafted case and no case names a rule the
        // family lacks. Duplicate ids fail just above.
        EXPECT_EQ(crafted, rules) << FamilyName(family);
    }
}

TEST(CheckFindings, CleanImagesHaveNone) {
    for (const auto& [model, image] :
         std::vector<std::pair<int, KeyImage>>{{40, testing::check_cases::CleanVtr()},
                                               {50, testing::check_cases::CleanVtr2()},
                                               {7, testing::check_cases::CleanRpn()}}) {
        const ParameterCheckResult r = CheckParameters(image, Context(model));
        EXPECT_EQ(r.errors + r.warnings, 0) << r.text;
        EXPECT_TRUE(r.findings.empty());
    }
}

TEST(CheckFindings, ManyFindingsKeepTheirLines) {
    // No channel monitored: the AMU error, then a warning for every set pair, then the
    // yellow rules; every line keeps its own finding.
    using namespace testing::check_cases;
    KeyImage image = CleanVtr();
    image[kVtrAmu + 2] = 7;
    // Pairs (1, 2) to (1, 28) give 27 pair warnings; together with the AMU error and the yellow
    // rules, they pass 30.
    for (int b = 2; b <= 28; ++b) SetPair(image, 1, b);
    SetChannels(image, kYellowDisable, {2, 4, 6});
    SetChannels(image, kMinYellow, {4});
    const ParameterCheckResult r = CheckParameters(image, Context(40));
    ExpectFindingsMatchText(r);
    ASSERT_GT(r.findings.size(), 30u);
    EXPECT_EQ(r.findings.front().rule, "check-amu-configuration");
    // The line index counts from 0, so 3 is the fourth line of the text.
    EXPECT_EQ(r.findings.front().line, 3);
    // The first pair warning follows the AMU error and names both channels of (1, 2).
    EXPECT_EQ(r.findings[1].channels, (std::vector<int>{1, 2}));
}

TEST(CheckFindings, NoFamilyNoFindings) {
    const ParameterCheckResult r = CheckParameters(KeyImage{}, Context(99));
    // Model 99 has no family, so the check does not run and gives no finding.
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.findings.empty());
    EXPECT_TRUE(CheckRuleIds(Family::None).empty());
}

}  // namespace
}  // namespace corvane
