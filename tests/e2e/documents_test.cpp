// SPDX-License-Identifier: MIT
// The documents quote what the tools give: the manual pages and the README
// show results and failure reports. Each quote is preceded by a check, a
// comment that says how to get it:
//
//   .\" check: bigscale long.dat "12\r\n3\r\n" long.sol 36        (roff)
//   <!-- check: bigsum long.txt "123\n456\n" rez.txt 123456 -->    (Markdown)
//
// that is the tool, its input file and that file's bytes (C escapes; "-"
// for no input file), what to look at (an output file, "stdout", or
// "report": the failure report on either channel) and the text expected
// ("\n" a line end, "(empty)" an empty result). A test runs the tool on
// that input and compares what it gives with the expected text, and finds
// that text in the words the reader sees after the check, up to the end of
// the paragraph. A quoted report with no check is itself a failure, so a
// place code that moves with its line cannot go stale unnoticed.
//
// With DECIMAL_TOOLS_UPDATE_QUOTES=1 in the environment, a quoted report
// whose place code moved is rewritten in the document (the check and the
// quote) to what the tool gives now, instead of failing; quoted results are
// never rewritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_config.h"
#include "file_bytes.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class markup { roff, markdown };

struct document {
    fs::path path;
    std::string shown_name;  // relative to the source tree
    markup kind;
};

struct check {
    int line = 0;
    std::string tool, input_name;
    std::optional<std::string> input;  // nothing: no input file
    std::string what;                  // an output file, "stdout" or "report"
    std::string expected;
    std::string visible;  // what the reader sees after the check, to the end of its paragraph
};

// A report with its number; the pages also show the blank template.
const std::regex report_pattern("Runtime error [ 0-9]{2}[0-9] at [0-9A-F]{8}");

fs::path source_tree() { return fs::path(EXAMPLES_DIR).parent_path(); }

std::vector<document> documents() {
    std::vector<document> docs{{source_tree() / "README.md", "README.md", markup::markdown}};
    for (const fs::directory_entry& dir : fs::directory_iterator(source_tree() / "tools")) {
        std::string tool = dir.path().filename().string();
        fs::path page = dir.path() / (tool + ".1");
        if (fs::exists(page)) docs.push_back({page, "tools/" + tool + "/" + tool + ".1", markup::roff});
    }
    return docs;
}

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// C escapes: \r \n \t \\ \".
std::string unescape_c(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// The text a roff line shows: font macros give their arguments, other
// requests nothing; the escapes the pages use become their characters.
std::string roff_visible(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text[0] == '.') {
        std::smatch m;
        if (!std::regex_match(text, m, std::regex(R"(\.(B|I|R|SM|BI|IB|BR|RB|IR|RI) ?(.*))"))) return "";
        bool alternating = m[1].length() == 2;
        std::string args = m[2], joined;
        bool quoted = false;
        for (char c : args) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ' ' && !quoted && alternating) {
                // alternating fonts run their arguments together
            } else {
                joined += c;
            }
        }
        text = joined;
    }
    static const std::vector<std::pair<std::string, std::string>> escapes{
        {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\-", "-"}, {"\\e", "\\"}, {"\\ ", " "}, {"\\&", ""},
        {"\\fB", ""},   {"\\fI", ""},    {"\\fR", ""}, {"\\fP", ""}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : escapes) {
            if (text.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::string markdown_visible(const std::string& line) {
    std::string out;
    for (char c : line)
        if (c != '`' && c != '*') out += c;
    return out;
}

bool is_comment(const std::string& line, markup kind) {
    return kind == markup::roff ? line.rfind(".\\\"", 0) == 0 : line.rfind("<!--", 0) == 0;
}

bool ends_paragraph(const std::string& line, markup kind) {
    if (kind == markup::markdown) return line.empty() || line[0] == '#';
    return std::regex_match(line, std::regex(R"(\.(PP|P|LP|TP|SH|SS)( .*)?)"));
}

// The words shown from line index first to the end of its paragraph.
std::string visible_from(const std::vector<std::string>& lines, std::size_t first, markup kind) {
    std::string text;
    for (std::size_t i = first; i < lines.size() && !ends_paragraph(lines[i], kind); ++i) {
        if (is_comment(lines[i], kind)) continue;
        std::string shown = kind == markup::roff ? roff_visible(lines[i]) : markdown_visible(lines[i]);
        if (!shown.empty()) text += shown + "\n";
    }
    return text;
}

// The checks of a document; a check line that cannot be read fails the test.
std::vector<check> checks_of(const document& doc) {
    const std::regex check_line(doc.kind == markup::roff
                                    ? R"(\.\\" check: (\S+) (\S+) ("(?:[^"\\]|\\.)*"|-) (\S+) (.*))"
                                    : R"(<!-- check: (\S+) (\S+) ("(?:[^"\\]|\\.)*"|-) (\S+) (.*) -->)");
    std::vector<std::string> lines = lines_of(doc.path);
    std::vector<check> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("check:") == std::string::npos || !is_comment(lines[i], doc.kind)) continue;
        std::smatch m;
        if (!std::regex_match(lines[i], m, check_line)) {
            ADD_FAILURE() << doc.shown_name << ":" << i + 1 << ": a check that cannot be read: " << lines[i];
            continue;
        }
        check c;
        c.line = static_cast<int>(i + 1);
        c.tool = m[1];
        c.input_name = m[2];
        if (m[3] != "-") c.input = unescape_c(m[3].str().substr(1, m[3].length() - 2));
        c.what = m[4];
        c.expected = unescape_c(m[5]);
        c.visible = visible_from(lines, i + 1, doc.kind);
        found.push_back(c);
    }
    return found;
}

// What the run gave as the documents write it: line ends as "\n", no NUL,
// no line end at the very end.
std::string as_written(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') continue;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// True when text holds words as a whole (not as part of a longer number or
// word), a line break counting as a blank.
bool shows(std::string text, std::string words) {
    for (std::string* s : {&text, &words})
        for (char& c : *s)
            if (c == '\n') c = ' ';
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
        bool clear_before = at == 0 || !word_char(text[at - 1]);
        std::size_t end = at + words.size();
        bool clear_after = end == text.size() || !word_char(text[end]);
        if (clear_before && clear_after) return true;
    }
    return false;
}

// What the tool gives for the check, or nothing when it gives nothing of
// that kind (no such file, no report).
std::optional<std::string> run_check(const check& c) {
    scratch_dir dir;
    if (c.input) dir.write(c.input_name, *c.input);
    run_result r = run_tool(c.tool, dir);
    if (c.what == "stdout") return as_written(r.out);
    if (c.what == "report") {
        std::string both = r.out + r.err;
        std::smatch m;
        if (!std::regex_search(both, m, report_pattern)) return std::nullopt;
        return m.str();
    }
    std::optional<std::string> file = dir.read(c.what);
    if (!file) return std::nullopt;
    return as_written(*file);
}

// Rewrites every old with new in the file.
void replace_in_file(const fs::path& p, const std::string& old_text, const std::string& new_text) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    in.close();
    std::string text = s.str();
    for (std::size_t at = text.find(old_text); at != std::string::npos; at = text.find(old_text, at + new_text.size()))
        text.replace(at, old_text.size(), new_text);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

bool same_report_but_place(const std::string& a, const std::string& b) {
    return a.size() == b.size() && a.compare(0, a.size() - 8, b, 0, b.size() - 8) == 0;
}

TEST(documents, every_quoted_result_is_what_the_tool_gives) {
    const char* update = std::getenv("DECIMAL_TOOLS_UPDATE_QUOTES");
    bool updating = update != nullptr && std::string(update) == "1";
    int checked = 0;
    for (const document& doc : documents()) {
        for (const check& c : checks_of(doc)) {
            std::string where = doc.shown_name + ":" + std::to_string(c.line);
            SCOPED_TRACE(where);
            if (!fs::exists(tool_path(c.tool))) {
                ADD_FAILURE() << where << ": no tool " << c.tool;
                continue;
            }
            // The check names the tool's files as the table of tools does.
            if (const tool_facts* facts = tool_table::find(c.tool)) {
                EXPECT_EQ(c.input_name, facts->input) << where << ": not " << c.tool << "'s input file";
                if (c.what != "stdout" && c.what != "report") {
                    EXPECT_EQ(c.what, facts->output) << where << ": not " << c.tool << "'s output file";
                }
            } else {
                ADD_FAILURE() << where << ": " << c.tool << " has no row in tools/table.txt";
            }
            ++checked;
            std::string expected = c.expected == "(empty)" ? "" : c.expected;
            std::optional<std::string> given = run_check(c);
            if (!given) {
                ADD_FAILURE() << where << ": " << c.tool << " gives no " << c.what;
                continue;
            }
            if (updating && c.what == "report" && *given != expected && same_report_but_place(*given, expected)) {
                replace_in_file(doc.path, expected, *given);
                std::printf("%s: \"%s\" is now \"%s\"\n", where.c_str(), expected.c_str(), given->c_str());
                continue;
            }
            EXPECT_EQ(*given, expected) << where << ": " << c.tool << " gives \"" << *given << "\" as its "
                                        << c.what << "; the document quotes \"" << expected << "\"";
            std::string shown = c.expected == "(empty)" ? "empty" : expected;
            EXPECT_TRUE(shows(c.visible, shown))
                << where << ": the text after the check does not show \"" << shown << "\":\n" << c.visible;
        }
    }
    EXPECT_GE(checked, 5);
}

TEST(documents, every_quoted_report_has_its_check) {
    for (const document& doc : documents()) {
        SCOPED_TRACE(doc.shown_name);
        std::vector<std::string> checked;
        for (const check& c : checks_of(doc))
            if (c.what == "report") checked.push_back(c.expected);
        std::vector<std::string> lines = lines_of(doc.path);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (is_comment(lines[i], doc.kind)) continue;
            std::string shown = doc.kind == markup::roff ? roff_visible(lines[i]) : markdown_visible(lines[i]);
            for (std::sregex_iterator m(shown.begin(), shown.end(), report_pattern), end; m != end; ++m) {
                bool has_check = std::find(checked.begin(), checked.end(), m->str()) != checked.end();
                EXPECT_TRUE(has_check) << doc.shown_name << ":" << i + 1 << " quotes \"" << m->str()
                                       << "\" with no check that the tool gives it";
            }
        }
        if (doc.kind == markup::roff) {
            EXPECT_FALSE(checked.empty()) << "a page without a checked report";
        }
    }
}

// The documents that list the tools: every list names each tool of the
// table and no other, and a count of the tools is the table's. The manual
// pages' SEE ALSO is filled in from the table when the build makes the pages.

std::string text_of(const fs::path& p) { return support::file_bytes(p.string()).value_or(""); }

std::set<std::string> table_tools() {
    std::set<std::string> names;
    for (const tool_facts& tool : tool_table::all_tools) names.insert(tool.name);
    return names;
}

// The names that the pattern's first group matches in text.
std::set<std::string> names_in(const std::string& text, const std::regex& pattern) {
    std::set<std::string> names;
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m) names.insert((*m)[1]);
    return names;
}

// The text from the line that starts with first to the end marker after it
// (by default an empty line) or the end; empty when no line starts so.
std::string block_from(const std::string& text, const std::string& first, const std::string& end_marker = "\n\n") {
    std::size_t at = text.rfind(first, 0) == 0 ? 0 : text.find("\n" + first);
    if (at == std::string::npos) return "";
    if (at != 0) ++at;
    std::size_t end = text.find(end_marker, at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// "five" for 5: how the documents write a count of the tools.
std::string count_word(std::size_t n, bool capital) {
    static const char* const words[] = {"no",    "one",  "two", "three",  "four",   "five", "six",
                                        "seven", "eight", "nine", "ten", "eleven", "twelve"};
    std::string word = n < std::size(words) ? words[n] : std::to_string(n);
    if (capital) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

struct tool_list {
    const char* document;  // relative to the source tree
    const char* first;     // the start of the first line of the list's block
    const char* pattern;   // each match's first group is a name in the list
    bool only_tools;       // every name the pattern finds is a tool's; else prose, which names each tool
    const char* end = "\n\n";  // what ends the list's block
};

TEST(documents, every_list_of_the_tools_names_each_tool_of_the_table) {
    const tool_list lists[] = {
        {"README.md", "| tool | computes |", R"(^\| `([a-z0-9_]+)` \|)", true},
        {"README.md", "They land in `build/windows/` (", R"(`([a-z0-9_]+)\.exe`)", true, ")"},
        {"tests/fuzz/README.md", "| `<tool>_fuzz`", R"(`([a-z0-9_]+)_fuzz`)", true},
        {"packaging/CMakeLists.txt", "set(CPACK_PACKAGE_DESCRIPTION [=[", R"(\b([a-z0-9_]+)\b)", false, "]=]"},
    };
    for (const tool_list& list : lists) {
        SCOPED_TRACE(std::string(list.document) + ", the list that starts \"" + list.first + "\"");
        std::string block = block_from(text_of(source_tree() / list.document), list.first, list.end);
        ASSERT_FALSE(block.empty()) << "no such list";
        std::set<std::string> named = names_in(block, std::regex(list.pattern, std::regex::multiline));
        if (list.only_tools) {
            EXPECT_EQ(named, table_tools()) << "the list is not the tools of tools/table.txt:\n" << block;
            continue;
        }
        for (const std::string& tool : table_tools())
            EXPECT_TRUE(named.count(tool)) << "does not name " << tool << ":\n" << block;
    }
}

TEST(documents, every_count_of_the_tools_is_the_tables) {
    const std::size_t n = std::size(tool_table::all_tools);
    struct phrase {
        const char* document;
        std::string text;
    };
    const phrase phrases[] = {
        {"README.md", count_word(n, true) + " small tools for exact decimal arithmetic"},
        {"README.md", "holding one folder with the " + count_word(n, false) + " `.exe` files"},
        {"README.md", "Cross-build the " + count_word(n, false) + " `.exe` files"},
        {"README.md", "so the " + count_word(n, false) + " files alone run on a Windows machine"},
        {"packaging/CMakeLists.txt", count_word(n, true) + " small programs for exact arithmetic"},
    };
    // Line breaks and runs of blanks count as one blank.
    auto flowed = [](const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); };
    for (const phrase& p : phrases) {
        std::string text = flowed(text_of(source_tree() / p.document));
        EXPECT_NE(text.find(p.text), std::string::npos)
            << p.document << " does not say \"" << p.text << "\": a count of the tools that is not the table's";
    }
}

// Each tool of the table has its row in the README's table of tools, whose
// columns of files name the tool's files.
TEST(documents, the_readmes_table_of_tools_names_each_tools_files) {
    std::string block = block_from(text_of(source_tree() / "README.md"), "| tool | computes |");
    std::istringstream lines(block);
    std::set<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, std::regex(R"(\| `([a-z0-9_]+)` \|([^|]*)\|([^|]*)\|([^|]*)\|)"))) continue;
        const tool_facts* tool = tool_table::find(m[1].str());
        if (tool == nullptr) continue;  // the list check names it
        rows.insert(tool->name);
        EXPECT_NE(m[3].str().find(std::string("`") + tool->input + "`"), std::string::npos)
            << tool->name << ": its row does not name its input " << tool->input << ": " << line;
        EXPECT_NE(m[4].str().find(std::string("`") + tool->output + "`"), std::string::npos)
            << tool->name << ": its row does not name its output " << tool->output << ": " << line;
    }
    EXPECT_EQ(rows, table_tools());
}

// The changelog says of each tool of the table, by name, in the release
// that brought it.
TEST(documents, the_changelog_names_each_tool) {
    std::set<std::string> named = names_in(text_of(source_tree() / "CHANGELOG.md"), std::regex("`([a-z0-9_]+)`"));
    for (const tool_facts& tool : tool_table::all_tools)
        EXPECT_TRUE(named.count(tool.name)) << "CHANGELOG.md never names " << tool.name;
}

// The pages as the build made them: SEE ALSO names the other tools of the
// table, in the order of their names.
TEST(documents, each_built_page_sees_also_every_other_tool) {
    std::set<std::string> all = table_tools();
    for (const tool_facts& tool : tool_table::all_tools) {
        SCOPED_TRACE(tool.name);
        fs::path page = fs::path(BUILT_PAGES_DIR) / (std::string(tool.name) + ".1");
        ASSERT_TRUE(fs::exists(page)) << page;
        std::string text = text_of(page);
        std::size_t at = text.find("\n.SH SEE ALSO\n");
        ASSERT_NE(at, std::string::npos) << "no SEE ALSO";
        std::string see_also = text.substr(at + 14);
        see_also = see_also.substr(0, see_also.find("\n.SH"));
        std::string want;
        for (const std::string& other : all) {
            if (other == tool.name) continue;
            want += (want.empty() ? "" : ",\n") + (".BR " + other + " (1)");
        }
        EXPECT_EQ(see_also, want + "\n");
    }
}

}  // namespace
}  // namespace e2e
