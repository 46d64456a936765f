// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/print_layout.h"

#include <algorithm>

namespace corvane {

namespace {

// The length of the longest start of text, at least one character, that fits the width.
std::size_t FittingLength(std::string_view text, const PrintTextWidth& width, double max) {
    std::size_t low = 1;  // kept even when a single character is too wide, so printing goes on
    std::size_t high = text.size();
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (width(text.substr(0, mid)) <= max) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool PrintsNothing(const PrintPage& page) {
    return std::all_of(page.pieces.begin(), page.pieces.end(),
                       [](const PlacedPiece& p) { return p.text.empty(); });
}

}  // namespace

std::vector<PrintPiece> WrapPrintLine(std::string_view line, const PrintTextWidth& width,
                                      const PrintLayout& layout) {
    std::vector<PrintPiece> pieces;
    std::string_view rest = line;
    while (!rest.empty() && width(rest) > layout.maxLineWidth) {
        std::size_t cut = 0;
        for (std::size_t space = rest.find(' '); space != std::string_view::npos;
             space = rest.find(' ', space + 1)) {
            if (width(rest.substr(0, space + 1)) > layout.maxLineWidth) break;
            cut = space + 1;
        }
        // No space gives a piece that fits: cut where the characters stop fitting rather
        // than after the first one, so a long word does not run down the page one
        // character to a line.
        if (cut == 0) cut = FittingLength(rest, width, layout.maxLineWidth);
        pieces.push_back({std::string(rest.substr(0, cut)), layout.left});
        rest.remove_prefix(cut);
    }
    pieces.push_back({std::string(rest), pieces.empty() ? layout.left : layout.continuationLeft});
    return pieces;
}

std::vector<PrintPage> LayoutPrintPages(std::string_view text, const PrintTextWidth& width,
                                        double lineHeight, const PrintLayout& layout) {
    std::vector<PrintPage> pages;
    bool pageOpen = false;
    int linesOnPage = 0;
    for (std::string_view line : SplitLines(text)) {
        if (!pageOpen) {
            pages.emplace_back();
            pageOpen = true;
            linesOnPage = 0;
        }
        for (PrintPiece& piece : WrapPrintLine(line, width, layout)) {
            pages.back().pieces.push_back(
                {std::move(piece.text), piece.left, layout.top + linesOnPage * lineHeight});
            ++linesOnPage;
        }
        if (linesOnPage * lineHeight > layout.pageTextHeight) pageOpen = false;
    }
    while (!pages.empty() && PrintsNothing(pages.back())) pages.pop_back();
    return pages;
}

}  // namespace corvane
