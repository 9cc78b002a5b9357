// Every script example of the documentation compiles.
//
// The rule: a fenced block whose opening fence is exactly ```zs (at the start of a line) is script
// code; every other fence (``` alone, ```ini, an indented fence) is left alone. Each zs block is
// compiled by ztcom's library as the single script main.zs of a project with default settings. An
// example may be a fragment: when no line of it is the label `SYSTEM_START:`, the test puts that
// label before it, and it always puts a line `EXIT` after it. So an example may use statements
// without a label around them, jump to SYSTEM_START, or end with a label of its own.
//
// Also here: the words of the command catalogue (what each command does, its example, the tables
// of selectors and functions) are complete and every catalogue example compiles to its command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "script/catalogue.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace {

struct Example {
    std::string file;                       // the page, for messages
    int line = 0;                           // line of the opening fence
    std::string code;
};

// The zs blocks of one page; an unclosed zs fence is an error in `problems`.
std::vector<Example> zsBlocks(const std::string& file, const std::string& text, std::string& problems) {
    std::vector<Example> out;
    size_t at = 0;
    int lineNo = 0;
    bool inZs = false;
    std::string otherClose;                 // the backticks that close another kind of block; empty: none open
    Example current;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        lineNo++;
        const bool fence = line.rfind("```", 0) == 0;
        if (inZs) {
            if (line == "```") {
                out.push_back(current);
                inZs = false;
            } else {
                current.code += line + "\n";
            }
        } else if (!otherClose.empty()) {
            if (line == otherClose) otherClose.clear();
        } else if (line == "```zs") {
            current = Example{file, lineNo, ""};
            inZs = true;
        } else if (fence) {
            otherClose = line.substr(0, line.find_first_not_of('`'));
        }
    }
    if (inZs) problems += file + ":" + std::to_string(current.line) + ": the zs block is not closed\n";
    return out;
}

bool hasStartLabel(const std::string& code) {
    size_t at = 0;
    while (at <= code.size()) {
        size_t end = code.find('\n', at);
        if (end == std::string::npos) end = code.size();
        std::string line = code.substr(at, end - at);
        size_t first = line.find_first_not_of(" \t");
        size_t last = line.find_last_not_of(" \t");
        if (first != std::string::npos && line.substr(first, last - first + 1) == "SYSTEM_START:") return true;
        at = end + 1;
    }
    return false;
}

std::string wrapped(const std::string& code) {
    return (hasStartLabel(code) ? "" : "SYSTEM_START:\n") + code + "\nEXIT\n";
}

struct Compiled {
    int rc = 0;
    ztcom::Project project;
    std::string errors;
};

Compiled compileExample(const std::string& code) {
    Compiled c;
    std::vector<ztcom::SourceText> sources = {{"main.zs", "main.zs", wrapped(code)}};
    c.rc = ztcom::compileSources(sources, ztcom::Settings{}, c.project, c.errors);
    return c;
}

std::string docsFolder() { return std::string(ZETHRA_SOURCE_DIR) + "/docs"; }

// ---- the extraction rule on a small page

TEST(DocsExamples, OnlyZsFencesAreScriptCode) {
    const std::string page =
        "# Page\n\n"
        "```\nnot script\n```\n\n"
        "```ini\ncodePage = 932\n```\n\n"
        "```zs\nWAIT frames=1\n```\n\n"
        "````md\n```zs\ninside an outer fence\n```\n````\n\n"
        "  ```zs\nindented: not a block\n  ```\n\n"
        "```zs\r\nvar int n = 0\r\nn += 1\r\n```\r\n";
    std::string problems;
    std::vector<Example> blocks = zsBlocks("page.md", page, problems);
    EXPECT_EQ(problems, "");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].code, "WAIT frames=1\n");
    EXPECT_EQ(blocks[0].line, 11);
    EXPECT_EQ(blocks[1].code, "var int n = 0\nn += 1\n");      // the last block, with CRLF lines

    std::vector<Example> none = zsBlocks("open.md", "text\n```zs\nWAIT frames=1\n", problems);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(problems, "open.md:2: the zs block is not closed\n");
}

TEST(DocsExamples, FragmentsGetTheStartLabelAndAnEnd) {
    struct Case {
        const char* code;
        bool compiles;
    };
    const Case cases[] = {
        {"WAIT frames=1", true},                            // a bare statement
        {"goto ENDING\nENDING:", true},                     // ends with a label: EXIT follows it
        {"SYSTEM_START:\n    WAIT frames=1", true},         // has its own start label: none is added
        {"  SYSTEM_START:  \nWAIT frames=1", true},         // blanks around the label
        {"WAIT frame=1", false},                            // a misspelt argument still fails
        {"if 1\n    WAIT frames=1", false},                 // so does an open block
    };
    for (const Case& t : cases) {
        Compiled c = compileExample(t.code);
        EXPECT_EQ(c.rc == 0, t.compiles) << t.code << "\n" << c.errors;
    }
    EXPECT_EQ(wrapped("WAIT frames=1\n"), "SYSTEM_START:\nWAIT frames=1\n\nEXIT\n");
    EXPECT_EQ(wrapped("SYSTEM_START:\nEXIT\n"), "SYSTEM_START:\nEXIT\n\nEXIT\n");
}

// ---- every page

TEST(DocsExamples, EveryZsBlockOfTheDocsCompiles) {
    std::string problems;
    int blocks = 0;
    bool commandsPageHasBlocks = false;
    for (const auto& entry : std::filesystem::directory_iterator(docsFolder())) {
        if (entry.path().extension() != ".md") continue;
        const std::string name = entry.path().filename().string();
        for (const Example& e : zsBlocks(name, testsupport::readFile(entry.path().string()), problems)) {
            blocks++;
            if (name == "commands.md") commandsPageHasBlocks = true;
            Compiled c = compileExample(e.code);
            if (c.rc != 0) problems += e.file + ":" + std::to_string(e.line) + ": the example does not compile:\n" + c.errors;
        }
    }
    EXPECT_TRUE(commandsPageHasBlocks) << "the command reference carries its examples in zs blocks";
    EXPECT_EQ(problems, "") << blocks << " blocks read";
}

// ---- the words of the catalogue

const script::CatalogueCommand* rowOf(const ztcom::Instruction& in) {
    return in.command < script::COMMAND_COUNT ? &script::COMMAND_CATALOGUE[in.command] : nullptr;
}

TEST(CatalogueWords, EveryCommandIsExplainedWithAnExampleThatRunsIt) {
    for (const script::CatalogueCommand& c : script::COMMAND_CATALOGUE) {
        SCOPED_TRACE(testing::Message() << "command " << int(c.number) << " " << c.name);
        ASSERT_NE(c.what, nullptr);
        ASSERT_NE(c.example, nullptr);
        if (c.name[0] == '\0') {
            EXPECT_STREQ(c.what, "");
            EXPECT_STREQ(c.example, "");
            continue;
        }
        EXPECT_GT(std::string(c.what).size(), 10u);
        Compiled compiled = compileExample(c.example);
        ASSERT_EQ(compiled.rc, 0) << c.example << "\n" << compiled.errors;
        // The example runs the command itself (by name: NOP and ARGS_CHECK have several numbers),
        // and gives it an argument whenever the command has one a script can write.
        bool writable = false;
        for (int j = 0; j < c.argCount; j++) writable = writable || c.args[j].valueType != script::VALUE_NONE;
        bool found = false, withArgument = false;
        for (const ztcom::Script& s : compiled.project.scripts)
            for (const ztcom::Instruction& in : s.instructions) {
                const script::CatalogueCommand* row = rowOf(in);
                if (!row || std::string(row->name) != c.name) continue;
                found = true;
                for (const ztcom::Descriptor& d : in.args) withArgument = withArgument || d.kind != ztcom::DESC_JUMP_TARGET;
            }
        EXPECT_TRUE(found) << c.example;
        if (writable) {
            EXPECT_TRUE(withArgument) << c.example << ": the example gives none of the command's arguments";
        }
    }
}

TEST(CatalogueWords, SelectorTablesNameArgumentsOfTheirCommand) {
    ASSERT_GT(script::COMMAND_TOPIC_COUNT, 0);
    for (int t = 0; t < script::COMMAND_TOPIC_COUNT; t++) {
        const script::CatalogueTopic& topic = script::COMMAND_TOPICS[t];
        SCOPED_TRACE(topic.heading);
        const script::CatalogueCommand* c = script::findCommandByName(topic.command);
        ASSERT_NE(c, nullptr);
        ASSERT_GT(topic.rowCount, 0);
        EXPECT_NE(std::string(topic.introduction), "");
        for (int k = 0; k < topic.rowCount; k++) {
            const script::CatalogueTopicRow& r = topic.rows[k];
            SCOPED_TRACE(testing::Message() << "row " << k << " (" << r.number << " " << r.name << ")");
            EXPECT_NE(std::string(r.what), "");
            if (k > 0) {
                EXPECT_GT(r.number, topic.rows[k - 1].number) << "rows ascend";
            }
            if (r.name[0] == '\0') continue;  // a function number, not an argument
            const script::CatalogueArg* a = script::findArgumentById(*c, r.number);
            ASSERT_NE(a, nullptr);
            EXPECT_STREQ(a->name, r.name);
        }
    }
    // Each command's table is there, and the argument tables end with their commands' last selector.
    struct Last {
        const char* command;
        int number;
    };
    for (Last l : {Last{"MATH", 22}, Last{"VAR_OPERATE", 16}, Last{"TASK_INFO", 19}, Last{"SYSTEM_CALL", 21031}}) {
        bool seen = false;
        for (int t = 0; t < script::COMMAND_TOPIC_COUNT; t++) {
            const script::CatalogueTopic& topic = script::COMMAND_TOPICS[t];
            if (std::string(topic.command) != l.command) continue;
            seen = true;
            EXPECT_EQ(topic.rows[topic.rowCount - 1].number, l.number) << l.command;
        }
        EXPECT_TRUE(seen) << l.command;
    }
}

}  // namespace
