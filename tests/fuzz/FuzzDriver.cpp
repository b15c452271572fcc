// The driver of a fuzz target where libFuzzer is missing (a compiler other than clang): it runs
// every input of the corpus, then random mutations of them, for a bounded number of runs or
// seconds. It takes libFuzzer's command line (paths of inputs or folders of them, -runs=N,
// -max_total_time=S, -seed=N, -artifact_prefix=P; other options are accepted and ignored), so
// one test command serves both. An input that fails is written to <prefix>crash-input.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// The entry point of the fuzz target linked with this driver; its return value is ignored.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Set by a sanitizer runtime when one is linked in: called before it ends the process.
extern "C" void __sanitizer_set_death_callback (void (*callback)()) __attribute__ ((weak));

namespace
{
using Input = std::vector<std::uint8_t>;

// The input under test and where to keep it if the process dies; written only with calls that
// are safe inside a signal handler.
const Input* current = nullptr;
// A fixed buffer, so the crash path needs no allocation inside a signal handler. Without
// -artifact_prefix the file lands in the working directory.
char crashPath[4096] = "crash-input";

// Uses only open, write and close, which may be called from a signal handler or a sanitizer's
// death callback. Does nothing when no input is running.
void keepCurrentInput()
{
    if (current == nullptr)
        return;
    const int file = open (crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return;
    const char* bytes = reinterpret_cast<const char*> (current->data());
    std::size_t left = current->size();
    // write may store fewer bytes than asked, so the loop continues from where it stopped. It
    // gives up on an error, leaving a shorter file.
    while (left > 0)
    {
        const auto written = write (file, bytes, left);
        if (written <= 0)
            break;
        bytes += written;
        left -= static_cast<std::size_t> (written);
    }
    close (file);
    const char note[] = "\n==== the failing input is kept in the crash file named by -artifact_prefix\n";
    [[maybe_unused]] const auto ignored = write (STDERR_FILENO, note, sizeof (note) - 1);
}

// After saving the input, the default action is restored and the signal raised again, so the
// process still dies from that same signal and the crash is reported as such.
void onFatalSignal (int signal)
{
    keepCurrentInput();
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

// Reads a single file, or the regular files directly inside a folder without descending into
// subfolders. The paths are sorted so the corpus runs in the same order on every run. A path that
// is neither a file nor a folder adds nothing.
void addInputs (const std::filesystem::path& path, std::vector<Input>& corpus)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory (path))
    {
        for (const auto& entry : std::filesystem::directory_iterator (path))
            if (entry.is_regular_file())
                files.push_back (entry.path());
        std::sort (files.begin(), files.end());
    }
    else if (std::filesystem::is_regular_file (path))
    {
        files.push_back (path);
    }

    for (const auto& file : files)
    {
        std::ifstream stream (file, std::ios::binary);
        corpus.emplace_back (std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>());
    }
}

// One to six of the edits libFuzzer makes most: bits, bytes and boundary values changed, bytes
// inserted, erased or repeated, and a stretch of another input spliced in.
Input mutate (const Input& original, const std::vector<Input>& corpus, std::mt19937& random, std::size_t maximumLength)
{
    static constexpr std::uint8_t boundaries[] = { 0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff };
    Input input = original;
    // Gives a uniform index in 0..count-1. count must be at least 1, which is why every use either
    // checks for an empty input or passes size + 1.
    auto pick = [&random] (std::size_t count) { return std::uniform_int_distribution<std::size_t> (0, count - 1) (random); };

    // Between 1 and 6 edits, each chosen from 7 kinds; the default branch takes the seventh.
    for (std::size_t edits = 1 + pick (6); edits > 0; --edits)
    {
        switch (pick (7))
        {
            case 0:
                if (! input.empty())
                    input[pick (input.size())] ^= static_cast<std::uint8_t> (1u << pick (8));
                break;
            case 1:
                if (! input.empty())
                    input[pick (input.size())] = static_cast<std::uint8_t> (random());
                break;
            case 2:
                if (! input.empty())
                    input[pick (input.size())] = boundaries[pick (std::size (boundaries))];
                break;
            case 3:
            {
                // size + 1 positions, so bytes can also be appended at the end, and an empty input
                // can grow.
                const auto at = input.begin() + static_cast<std::ptrdiff_t> (pick (input.size() + 1));
                Input bytes (1 + pick (8));
                for (auto& b : bytes)
                    b = static_cast<std::uint8_t> (random());
                input.insert (at, bytes.begin(), bytes.end());
                break;
            }
            case 4:
                if (! input.empty())
                {
                    const auto from = pick (input.size());
                    // Erases 1 to 16 bytes, cut short at the end. For example, erasing from index
                    // 8 of a 10-byte input removes at most 2 bytes.
                    const auto count = std::min (input.size() - from, 1 + pick (16));
                    input.erase (input.begin() + static_cast<std::ptrdiff_t> (from), input.begin() + static_cast<std::ptrdiff_t> (from + count));
                }
                break;
            case 5:
                if (! input.empty())
                {
                    // Copies up to 32 bytes of the input and inserts the copy anywhere in it,
                    // which repeats a stretch.
                    const auto from = pick (input.size());
                    const auto count = std::min (input.size() - from, 1 + pick (32));
                    const Input stretch (input.begin() + static_cast<std::ptrdiff_t> (from), input.begin() + static_cast<std::ptrdiff_t> (from + count));
                    input.insert (input.begin() + static_cast<std::ptrdiff_t> (pick (input.size() + 1)), stretch.begin(), stretch.end());
                }
                break;
            default:
            {
                // A crossover: the input is cut to a random length from 0 to its full size, then
                // the tail of a corpus input from a random offset is appended. The chosen input
                // may be the one being mutated.
                const auto& other = corpus[pick (corpus.size())];
                if (other.empty())
                    break;
                const auto from = pick (other.size());
                input.resize (pick (input.size() + 1));
                input.insert (input.end(), other.begin() + static_cast<std::ptrdiff_t> (from), other.end());
                break;
            }
        }
    }

    // Edits only grow the input by a bounded amount, so cutting once at the end keeps every run
    // within -max_len.
    if (input.size() > maximumLength)
        input.resize (maximumLength);
    return input;
}

// Matches only "name=value". "-runs=100" gives "100", while "-runs" alone or "-runsx=1" does not
// match.
bool readOption (const char* argument, const char* name, std::string& value)
{
    const auto length = std::strlen (name);
    if (std::strncmp (argument, name, length) != 0 || argument[length] != '=')
        return false;
    value = argument + length + 1;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // -1 means no run limit; 0 seconds means no time limit.
    long runs = -1;
    double seconds = 0.0;
    unsigned seed = 1;
    std::size_t maximumLength = 1 << 16;
    std::vector<Input> corpus;

    for (int i = 1; i < argc; ++i)
    {
        std::string value;
        if (readOption (argv[i], "-runs", value))
            runs = std::stol (value);
        else if (readOption (argv[i], "-max_total_time", value))
            seconds = std::stod (value);
        else if (readOption (argv[i], "-seed", value))
            seed = static_cast<unsigned> (std::stoul (value));
        else if (readOption (argv[i], "-max_len", value))
            maximumLength = std::stoul (value);
        else if (readOption (argv[i], "-artifact_prefix", value))
            std::snprintf (crashPath, sizeof (crashPath), "%scrash-input", value.c_str());
        else if (argv[i][0] != '-')
            addInputs (argv[i], corpus);
    }

    for (int signal : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal (signal, onFatalSignal);
    // The weak declaration resolves to null when no sanitizer runtime is linked, so the callback
    // is only installed when one is present.
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback (keepCurrentInput);

    // With no inputs given, one empty input is run and serves as the base for every mutation.
    if (corpus.empty())
        corpus.emplace_back();

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

    long done = 0;
    // current points at the input only while it runs, so a crash in between runs saves nothing.
    const auto runOne = [&done] (const Input& input) {
        current = &input;
        LLVMFuzzerTestOneInput (input.data(), input.size());
        current = nullptr;
        ++done;
    };

    for (const auto& input : corpus)
        runOne (input);

    std::mt19937 random (seed);
    // With neither -runs nor -max_total_time only the corpus runs. The run count includes corpus
    // inputs, so -runs=100 with 10 inputs leaves 90 mutations.
    const bool bounded = runs >= 0 || seconds > 0.0;
    while (bounded && (runs < 0 || done < runs) && (seconds <= 0.0 || elapsed() < seconds))
        runOne (mutate (corpus[random() % corpus.size()], corpus, random, maximumLength));

    std::printf ("Done %ld runs in %.0f s (%zu corpus inputs, then random mutations of them)\n", done, elapsed(), corpus.size());
    return 0;
}
