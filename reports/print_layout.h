// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where report text goes on paper, in inches from the paper's top left corner.
struct PrintLayout {
    double left = 0.5;              // first (or only) piece of a line
    double top = 0.5;               // first line of every page
    double maxLineWidth = 7.0;      // widest piece printed
    double continuationLeft = 0.8;  // last piece of a wrapped line
    double pageTextHeight = 9.6;    // a page ends once its printed lines are taller than this
};

// The printed width of a text in inches, in the printer's font. Widths grow with the text.
using PrintTextWidth = std::function<double(std::string_view)>;

struct PrintPiece {
    std::string text;
    double left = 0.0;  // inches
};

// One line of a report (without its line end) as the pieces it is printed in, top to bottom.
// A line that fits is one piece at the left margin. A wider one is cut after the last space
// that keeps a piece within the width, each such piece printed at the left margin; when no
// space does, the piece takes as many characters as fit (always at least one). What is left
// once it fits is printed at the continuation indent. An empty line is one empty piece.
std::vector<PrintPiece> WrapPrintLine(std::string_view line, const PrintTextWidth& width,
                                      const PrintLayout& layout = {});

struct PlacedPiece {
    std::string text;
    double left = 0.0;  // inches
    double top = 0.0;   // inches, top of the line
};

struct PrintPage {
    std::vector<PlacedPiece> pieces;  // empty lines included, with empty text
};

// A whole text (lines end in CR LF; a last line without one counts too) laid out on pages.
// Each line's pieces stay together; after a line, a page whose printed lines are taller than
// the page height ends and the next line starts a new one at the top. A page is begun only
// for a line that follows, and pages at the end with nothing but empty lines are left out.
std::vector<PrintPage> LayoutPrintPages(std::string_view text, const PrintTextWidth& width,
                                        double lineHeight, const PrintLayout& layout = {});

}  // namespace corvane
