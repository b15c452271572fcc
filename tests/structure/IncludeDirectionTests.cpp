#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Includes run one way: the engine builds without the host adapter, the preset library and the
// editor, and the preset library without the editor. Each rule names a folder under src/ and the
// folders its files may not include from.
struct IncludeRule
{
    const char* folder;
    std::vector<std::string> forbidden;
};

const IncludeRule rules[] = {
    { "engine", { "core/", "presets/", "editor/" } },
    { "presets", { "editor/" } },
};

struct Include
{
    std::string file; // relative to src/
    int line;
    std::string path;
};

bool isSource (const fs::path& path)
{
    const auto extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

// Every quoted include of the sources under src/`folder`, in a fixed order.
std::vector<Include> includesUnder (const fs::path& sourceRoot, const std::string& folder)
{
    static const std::regex includeLine (R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator (sourceRoot / folder))
        if (entry.is_regular_file() && isSource (entry.path()))
            files.push_back (entry.path());
    std::sort (files.begin(), files.end());

    std::vector<Include> found;
    for (const auto& file : files)
    {
        std::ifstream in (file);
        std::string text;
        for (int line = 1; std::getline (in, text); ++line)
        {
            std::smatch match;
            if (std::regex_search (text, match, includeLine))
                found.push_back ({ fs::relative (file, sourceRoot).generic_string(), line, match[1].str() });
        }
    }
    return found;
}

TEST (IncludeDirection, NoFolderIncludesFromTheFoldersAboveIt)
{
    const fs::path sourceRoot (HALMO_SOURCE_DIR);
    for (const auto& rule : rules)
    {
        SCOPED_TRACE (rule.folder);
        const auto includes = includesUnder (sourceRoot, rule.folder);
        // A scan that found nothing would pass for the wrong reason.
        ASSERT_GT (includes.size(), 20u);

        for (const auto& include : includes)
            for (const auto& prefix : rule.forbidden)
                EXPECT_NE (include.path.rfind (prefix, 0), 0u)
                    << "src/" << include.file << ":" << include.line << " includes \"" << include.path << "\"";
    }
}
} // namespace
