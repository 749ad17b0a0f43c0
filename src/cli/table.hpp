// The box-drawn table of saved profiles, as plain functions over texts so
// that its layout can be checked without a store or Claude Code's files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.hpp"
#include "profile/store.hpp"

namespace yav::cli {

// Writes the top border, the header, the separator, every row and the bottom
// border, each as one line. Every row has as many cells as the header.
void renderTable(io::TextSink& out, const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows);

// One border line: each column's width + 2 horizontal lines, joined by middle.
std::string border(const std::vector<std::size_t>& widths, std::string_view left,
                   std::string_view middle, std::string_view right);

// One row line: each cell padded to its column's width in code points.
std::string tableRow(const std::vector<std::size_t>& widths, const std::vector<std::string>& cells);

// The plan to show, the same in every output: the account's plan, else the
// token's subscription, capitalised.
std::string planText(const claude::Account& account, const claude::Token& token);
std::string planOf(const profile::Profile& p);

}  // namespace yav::cli
