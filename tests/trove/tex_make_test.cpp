#include "trove/tex_make.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "../process/process_helpers.h"
#include "files.h"
#include "scoped.h"
#include "trove/expand.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/tex_file.h"

namespace {

using process_helpers::read_text_file;
using process_helpers::write_script;
using process_helpers::write_tool_script;
using std::filesystem::exists;
using test_support::read_file;
using test_support::scoped_cwd;
using test_support::scoped_env;
using test_support::temp_tree;
using test_support::write_file;

// ---- magnification -----------------------------------------------------------------------

struct magstep_case {
    int half_steps;
    int base_dpi;
    int dpi;
    friend void PrintTo(const magstep_case &c, std::ostream *os) {
        *os << c.half_steps << " over " << c.base_dpi;
    }
};

class MagstepDpi : public testing::TestWithParam<magstep_case> {};

TEST_P(MagstepDpi, MultipliesByTheStepsInOrder) {
    EXPECT_EQ(trove::trv_magstep_dpi(GetParam().half_steps, GetParam().base_dpi), GetParam().dpi);
}

INSTANTIATE_TEST_SUITE_P(Steps, MagstepDpi,
                         testing::Values(magstep_case{0, 300, 300}, magstep_case{1, 300, 329},
                                         magstep_case{2, 300, 360}, magstep_case{-1, 300, 274},
                                         magstep_case{-2, 300, 250}, magstep_case{8, 300, 622},
                                         magstep_case{9, 300, 681}, magstep_case{10, 300, 746},
                                         magstep_case{17, 300, 1413}, magstep_case{-10, 600, 241},
                                         magstep_case{3, 600, 789}));

struct find_case {
    int dpi;
    int base_dpi;
    int half_steps;
    friend void PrintTo(const find_case &c, std::ostream *os) {
        *os << c.dpi << " over " << c.base_dpi;
    }
};

class FindMagstep : public testing::TestWithParam<find_case> {};

TEST_P(FindMagstep, MatchesWithinOneDot) {
    EXPECT_EQ(trove::trv_find_magstep(GetParam().dpi, GetParam().base_dpi), GetParam().half_steps);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FindMagstep,
                         testing::Values(find_case{360, 300, 2}, find_case{329, 300, 1},
                                         find_case{330, 300, 1}, find_case{250, 300, -2},
                                         find_case{300, 300, 0}, find_case{700, 600, 0},
                                         find_case{601, 600, 0}, find_case{700, 300, 0},
                                         find_case{746, 300, 10}, find_case{745, 300, 10},
                                         find_case{1413, 300, 17},
                                         // Far beyond the 40 half steps tried: no magstep.
                                         find_case{1000000, 100, 0}));

struct mag_case {
    const char *dpi;
    const char *base_dpi;
    std::string value;
    friend void PrintTo(const mag_case &c, std::ostream *os) {
        *os << c.dpi << " over " << c.base_dpi;
    }
};

class MagVariable : public testing::TestWithParam<mag_case> {};

TEST_P(MagVariable, NamesTheMagstepOrTheFraction) {
    scoped_env dpi("TROVE_DPI", GetParam().dpi);
    scoped_env base("FONTGEN_BASE_DPI", GetParam().base_dpi);
    scoped_env mag("FONTGEN_MAG", std::nullopt);
    trove::trv_set_mag_variable();
    const char *value = std::getenv("FONTGEN_MAG");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MagVariable,
                         testing::Values(mag_case{"360", "300", "magstep\\(1.0\\)"},
                                         mag_case{"329", "300", "magstep\\(0.5\\)"},
                                         mag_case{"250", "300", "magstep\\(-1.0\\)"},
                                         mag_case{"274", "300", "magstep\\(-0.5\\)"},
                                         mag_case{"746", "300", "magstep\\(5.0\\)"},
                                         mag_case{"700", "600", "1+100/600"},
                                         mag_case{"601", "600", "1+1/600"},
                                         mag_case{"700", "300", "2+100/300"},
                                         mag_case{"200", "300", "0+200/300"}));

struct missing_resolution_case {
    std::optional<std::string> dpi;
    std::optional<std::string> base_dpi;
    friend void PrintTo(const missing_resolution_case &c, std::ostream *os) {
        *os << testing::PrintToString(c.dpi) << " over " << testing::PrintToString(c.base_dpi);
    }
};

class MagVariableDeath : public testing::TestWithParam<missing_resolution_case> {};

TEST_P(MagVariableDeath, StopsWithoutBothResolutions) {
    scoped_env dpi("TROVE_DPI", GetParam().dpi);
    scoped_env base("FONTGEN_BASE_DPI", GetParam().base_dpi);
    EXPECT_DEATH(trove::trv_set_mag_variable(),
                 "^tex-make: assertion failed: dpi != 0 && bdpi != 0\n$");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MagVariableDeath,
                         testing::Values(missing_resolution_case{std::nullopt, "300"},
                                         missing_resolution_case{"300", std::nullopt},
                                         missing_resolution_case{"0", "300"},
                                         missing_resolution_case{"300", "none"}));

// ---- running the script ------------------------------------------------------------------

/// The library started once per process, in a shared block of its own, with no configuration
/// files and an ls-R database that was read, so that generated files are entered.
class library_environment : public testing::Environment {
  public:
    void SetUp() override {
        std::string shm = "trove-tex-make-test-" + std::to_string(getpid());
        test_support::set_variable("TROVE_SHM_NAME", shm.c_str());
        test_support::set_variable("TEXMFCNF", "/nonexistent-trove-tex-make-cnf");
        write_file(databases_.path("ls-R"), "% ls-R\n./:\nplaceholder.tfm\n");
        test_support::set_variable("TEXMFDBS", databases_.root().c_str());
        for (const char *name :
             {"TROVE_DEBUG", "TROVE_DEBUG_OUTPUT", "MISSFONT_LOG", "TEXMFOUTPUT"}) {
            test_support::set_variable(name, std::nullopt);
        }
        trove::trv_initialize("tex-make-test", "tex-make-test");
        if (!trove::hash_get_table(trove::TRV_HASH_DB)) {
            trove::hash_insert(trove::hash_create(15991, trove::TRV_HASH_DB), "placeholder.tfm",
                               databases_.root() + "/");
        }
    }

  private:
    temp_tree databases_;
};

const testing::Environment *const library = testing::AddGlobalTestEnvironment(
    new library_environment);  // gtest owns and deletes its environments

/// Scripts of the test's own first on PATH, run from a working directory of the test's own.
class Generation : public testing::Test {
  protected:
    Generation()
        : path_("PATH", process_helpers::path_with(bin_)),
          log_("MISSFONT_LOG", std::nullopt),
          output_("TEXMFOUTPUT", std::nullopt) {
        std::filesystem::create_directories(bin_);
        std::filesystem::create_directories(made_);
        std::filesystem::create_directories(work_);
        cwd_.emplace(work_);
        trove::trv_reset_missing_font_log();
        saved_ = trove::trv_format_table[TRV_FMT_TFM];
        trove::trv_format_table[TRV_FMT_TFM].generation_program = "gentfm";
        trove::trv_format_table[TRV_FMT_TFM].extra_program_args.reset();
    }
    ~Generation() override {
        trove::trv_reset_missing_font_log();
        trove::trv_format_table[TRV_FMT_TFM] = saved_;
    }

    /// A gentfm program that prints answer and keeps its arguments in args_.
    void script_printing(const std::string &answer) {
        write_tool_script(bin_, "gentfm", {"out", answer, "record", args_});
    }

    /// A gentfm of the system's own kind (a shell script, a batch file on Win32) that keeps
    /// its arguments in args_ and prints nothing.
    void system_script() {
        if (test_support::on_posix) {
            write_script(bin_ + "/gentfm",
                         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + args_ + "'\n");
        } else {
            // The test tool splits again, by the C runtime's rules, what cmd.exe hands over.
            std::string tool = test_support::built_program("trove-test-tool");
            std::replace(tool.begin(), tool.end(), '/', '\\');
            write_file(bin_ + "/gentfm.bat", "@\"" + tool + "\" record \"" + args_ + "\" %*\r\n");
        }
    }

    /// The arguments the script received.
    std::vector<std::string> arguments() {
        return process_helpers::null_separated(read_file(args_));
    }

    std::optional<std::string> generate(const std::string &name, std::string &err,
                                        int format = TRV_FMT_TFM) {
        testing::internal::CaptureStderr();
        std::optional<std::string> result = trove::trv_run_generator("gentfm  " + name, format);
        err = testing::internal::GetCapturedStderr();
        return result;
    }

    std::string logged() {
        return exists(work_ + "/missfont.log") ? read_text_file(work_ + "/missfont.log") : "";
    }

    temp_tree root_;
    std::string bin_ = root_.path("bin");
    std::string made_ = root_.path("made");
    std::string work_ = root_.path("work");
    std::string args_ = root_.path("args");
    scoped_env path_;
    scoped_env log_;
    scoped_env output_;
    std::optional<scoped_cwd> cwd_;
    trove::trv_format_info saved_;
};

struct answer_case {
    std::string label;
    std::string answer;  // $MADE stands for the directory of generated files
    bool found;
    std::string warning;
    friend void PrintTo(const answer_case &c, std::ostream *os) { *os << c.label; }
};

class GenerationAnswer : public Generation, public testing::WithParamInterface<answer_case> {};

std::string replace_made(std::string text, const std::string &made) {
    for (size_t at; (at = text.find("$MADE")) != std::string::npos;) {
        text.replace(at, 5, made);
    }
    return text;
}

TEST_P(GenerationAnswer, TakesAReadableFileOrLogsTheCommand) {
    std::string file = made_ + "/cmr10.tfm";
    write_file(file, "tfm");
    script_printing(replace_made(GetParam().answer, made_));
    std::string err;
    std::optional<std::string> result = generate("cmr10.tfm", err);
    std::string running = "trove: Running gentfm  cmr10.tfm\n";
    if (GetParam().found) {
        EXPECT_EQ(result, file);
        EXPECT_EQ(err, running);
        EXPECT_EQ(logged(), "");
    } else {
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(err, running + replace_made(GetParam().warning, made_) +
                           "trove: Appending font creation commands to missfont.log.\n");
        EXPECT_EQ(logged(), "gentfm  cmr10.tfm\n");
    }
    EXPECT_EQ(arguments(), std::vector<std::string>{"cmr10.tfm"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GenerationAnswer,
    testing::Values(
        answer_case{"LineFeed", "$MADE/cmr10.tfm\n", true, ""},
        answer_case{"CarriageReturnLineFeed", "$MADE/cmr10.tfm\r\n", true, ""},
        answer_case{"SeveralLineEnds", "$MADE/cmr10.tfm\n\r\n\r", true, ""},
        answer_case{"NoLineEnd", "$MADE/cmr10.tfm", true, ""},
        answer_case{"Nothing", "", false, ""}, answer_case{"OnlyLineEnds", "\r\n\n", false, ""},
        answer_case{
            "Garbage", "Error: no mode ljfour\n", false,
            "warning: trove: genpk output `Error: no mode ljfour' instead of a filename.\n"},
        answer_case{"MissingFile", "$MADE/cmr12.tfm\n", false,
                    "warning: trove: genpk output `$MADE/cmr12.tfm' instead of a filename.\n"},
        answer_case{"Directory", "$MADE\n", false,
                    "warning: trove: genpk output `$MADE' instead of a filename.\n"},
        answer_case{"TwoLines", "$MADE/cmr10.tfm\n$MADE/cmr10.tfm\n", false,
                    "warning: trove: genpk output `$MADE/cmr10.tfm\n$MADE/cmr10.tfm' instead of "
                    "a filename.\n"}),
    [](const testing::TestParamInfo<answer_case> &info) { return info.param.label; });

TEST_F(Generation, RejectsAnAnswerCutByANullByte) {
    std::string file = made_ + "/cmr10.tfm";
    write_file(file, "tfm");
    write_tool_script(bin_, "gentfm", {"words", file, "junk\n"});
    std::string err;
    EXPECT_EQ(generate("cmr10.tfm", err), std::nullopt);
    EXPECT_EQ(err, "trove: Running gentfm  cmr10.tfm\nwarning: trove: genpk output `" + file +
                       "' instead of a filename.\ntrove: Appending font creation commands to "
                       "missfont.log.\n");
}

TEST_F(Generation, LogsAScriptThatIsMissing) {
    // Where the system's command interpreter runs a command whose program is missing (Win32),
    // none is named here, so that the start fails there too.
    scoped_env interpreter("COMSPEC", std::nullopt);
    std::string err;
    EXPECT_EQ(generate("cmr10.tfm", err), std::nullopt);
    EXPECT_EQ(err,
              "trove: Running gentfm  cmr10.tfm\ntrove: No such file or directory\n"
              "trove: Appending font creation commands to missfont.log.\n");
    EXPECT_EQ(logged(), "gentfm  cmr10.tfm\n");
}

#ifdef _WIN32
TEST_F(Generation, HandsAMissingScriptToTheCommandInterpreter) {
    // COMSPEC /c with the command: cmd.exe finds no gentfm either and says so in its own words.
    std::string err;
    EXPECT_EQ(generate("cmr10.tfm", err), std::nullopt);
    std::string running = "trove: Running gentfm  cmr10.tfm\n";
    std::string appending = "trove: Appending font creation commands to missfont.log.\n";
    ASSERT_GT(err.size(), running.size() + appending.size()) << err;
    EXPECT_EQ(err.substr(0, running.size()), running);
    EXPECT_EQ(err.substr(err.size() - appending.size()), appending);
    EXPECT_EQ(logged(), "gentfm  cmr10.tfm\n");
}
#endif

// The working directory, where downloaded files lie, runs no program in place of the installed
// one: neither the search finds one there nor does the command interpreter get to look there.
TEST_F(Generation, RunsNoProgramPlantedInTheWorkingDirectory) {
    const std::string canary = work_ + "/canary";
    for (const char *planted : {"program", "batch file"}) {
        SCOPED_TRACE(planted);
        if (std::string(planted) == "program") {
            write_tool_script(work_, "gentfm", {"record", canary});
        } else if (!test_support::on_posix) {
            std::filesystem::remove(work_ + "/" + process_helpers::program_file_name("gentfm"));
            write_file(work_ + "/gentfm.bat", "@echo planted> \"" + canary + "\"\r\n");
        } else {
            continue;  // no batch files on POSIX
        }
        std::string err;
        EXPECT_EQ(generate("cmr10.tfm", err), std::nullopt);
        EXPECT_EQ(err,
                  "trove: Running gentfm  cmr10.tfm\ntrove: No such file or directory\n"
                  "trove: Appending font creation commands to missfont.log.\n");
        EXPECT_FALSE(exists(canary));
        trove::trv_reset_missing_font_log();
    }
}

TEST_F(Generation, AnnouncesTheLogOnceAndAppendsToIt) {
    write_file(work_ + "/missfont.log", "earlier\n");
    script_printing("");
    std::string err;
    generate("a.tfm", err);
    generate("b.tfm", err);
    EXPECT_EQ(err, "trove: Running gentfm  b.tfm\n");
    EXPECT_EQ(logged(), "earlier\ngentfm  a.tfm\ngentfm  b.tfm\n");
}

TEST_F(Generation, EntersTheFileIntoTheDatabaseTable) {
    std::string file = made_ + "/entered.tfm";
    write_file(file, "tfm");
    script_printing(file + "\n");
    std::string err;
    EXPECT_EQ(generate("entered.tfm", err), file);
    trove::hash_table table = trove::hash_get_table(trove::TRV_HASH_DB);
    EXPECT_EQ(trove::hash_lookup(table, "entered.tfm"), std::vector<std::string>{made_ + "/"});
}

TEST_F(Generation, EntersNothingWhenNoDatabaseWasRead) {
    // A child process of its own: the table is marked unusable only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string file = made_ + "/unentered.tfm";
    write_file(file, "tfm");
    script_printing(file + "\n");
    EXPECT_EXIT(
        {
            trove::hash_table table = trove::hash_get_table(trove::TRV_HASH_DB);
            trove::hash_mark_unusable(table);
            std::string err;
            bool found = generate("unentered.tfm", err) == file;
            trove::hash_table again = trove::hash_get_table(trove::TRV_HASH_DB);
            bool empty = trove::hash_lookup(again, "unentered.tfm").empty();
            std::exit(found && empty ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Generation, GivesTheScriptTheArgumentsOfTheBitmapFormat) {
    scoped_env mode("FONTGEN_MODE", "ljfour");
    scoped_env base("FONTGEN_BASE_DPI", "600");
    scoped_env dpi("TROVE_DPI", "720");
    trove::trv_format_info saved = trove::trv_format_table[TRV_FMT_PK];
    trove::trv_format_table[TRV_FMT_PK].generation_program = "gentfm";
    trove::trv_format_table[TRV_FMT_PK].extra_program_args =
        "--mfmode $FONTGEN_MODE --bdpi $FONTGEN_BASE_DPI --mag $FONTGEN_MAG --dpi $TROVE_DPI";
    trove::trv_set_mag_variable();
    std::string args =
        trove::trv_expand_variables(*trove::trv_format_table[TRV_FMT_PK].extra_program_args);
    std::string file = made_ + "/cmr10.720pk";
    write_file(file, "pk");
    script_printing(file + "\n");
    testing::internal::CaptureStderr();
    std::optional<std::string> result =
        trove::trv_run_generator("gentfm " + args + " cmr 10.720pk", TRV_FMT_PK);
    std::string err = testing::internal::GetCapturedStderr();
    trove::trv_format_table[TRV_FMT_PK] = saved;
    EXPECT_EQ(result, file);
    EXPECT_EQ(err,
              "trove: Running gentfm --mfmode ljfour --bdpi 600 --mag magstep\\(1.0\\) --dpi 720 "
              "cmr 10.720pk\n");
    EXPECT_EQ(arguments(),
              (std::vector<std::string>{"--mfmode", "ljfour", "--bdpi", "600", "--mag",
                                        "magstep\\(1.0\\)", "--dpi", "720", "cmr 10.720pk"}));
}

struct name_case {
    std::string name;
    std::string arrives;      // after back quotes and "$(" became '#'
    bool interpreter_syntax;  // holds what cmd.exe reads as syntax: no batch file gets it
    friend void PrintTo(const name_case &c, std::ostream *os) {
        *os << testing::PrintToString(c.name);
    }
};

class GenerationName : public Generation, public testing::WithParamInterface<name_case> {
  protected:
    /// The name of the case, $MADE standing for the canary file.
    std::string name() const { return replace_made(GetParam().name, canary_); }

    std::string canary_ = root_.path("canary");
};

TEST_P(GenerationName, ReachesTheScriptAsOneArgument) {
    write_file(canary_, "untouched");
    script_printing("");
    std::string err;
    EXPECT_EQ(generate(name(), err), std::nullopt);
    EXPECT_EQ(arguments(), std::vector<std::string>{replace_made(GetParam().arrives, canary_)});
    EXPECT_EQ(read_file(canary_), "untouched");
}

TEST_P(GenerationName, ReachesAScriptOfTheSystemsKindWholeOrNotAtAll) {
    write_file(canary_, "untouched");
    system_script();
    std::string err;
    EXPECT_EQ(generate(name(), err), std::nullopt);
    EXPECT_EQ(read_file(canary_), "untouched");
    if (test_support::on_posix || !GetParam().interpreter_syntax) {
        EXPECT_EQ(arguments(), std::vector<std::string>{replace_made(GetParam().arrives, canary_)});
        return;
    }
    // The batch file never starts, and the warning says why.
    EXPECT_FALSE(exists(args_));
    std::string running = "trove: Running gentfm  " + replace_made(GetParam().arrives, canary_);
    std::string batch = bin_ + "/gentfm.bat";
    std::replace(batch.begin(), batch.end(), '/', '\\');
    std::string warning = "warning: popen: `" + replace_made(GetParam().arrives, canary_) +
                          "' holds one of & | < > ^ % \" ! that the command interpreter would "
                          "read as syntax; " +
                          batch + " is not started.\n";
    EXPECT_EQ(err.substr(0, running.size() + 1 + warning.size()), running + "\n" + warning);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GenerationName,
    testing::Values(
        name_case{"a b.tfm", "a b.tfm", false}, name_case{"tab\there.tfm", "tab\there.tfm", false},
        name_case{"  blanks around .tfm ", "  blanks around .tfm ", false},
        name_case{"quo\"te's.tfm", "quo\"te's.tfm", true},
        name_case{"'single'\"double\".tfm", "'single'\"double\".tfm", true},
        name_case{"back\\slash\\\".tfm\\", "back\\slash\\\".tfm\\", true},
        name_case{"<in >out >>app |pipe (group).tfm", "<in >out >>app |pipe (group).tfm", true},
        name_case{"(starts-with-paren.tfm", "(starts-with-paren.tfm", false},
        name_case{"x; rm $MADE; y.tfm", "x; rm $MADE; y.tfm", false},
        name_case{"x & rm $MADE &.tfm", "x & rm $MADE &.tfm", true},
        name_case{"x | rm $MADE.tfm", "x | rm $MADE.tfm", true},
        name_case{"x ^& rm $MADE.tfm", "x ^& rm $MADE.tfm", true},
        name_case{"%COMSPEC% /c rm $MADE !x!.tfm", "%COMSPEC% /c rm $MADE !x!.tfm", true},
        name_case{"$(rm $MADE).tfm", "#(rm $MADE).tfm", false},
        name_case{"`rm $MADE`.tfm", "#rm $MADE#.tfm", false},
        name_case{"$HOME ${PATH} $.tfm", "$HOME ${PATH} $.tfm", false},
        name_case{"line\nbreak.tfm", "line\nbreak.tfm", true}, name_case{"", "", false}));

TEST_F(Generation, RewritesSubstitutionsInTheMessageAndTheLog) {
    script_printing("");
    std::string err;
    generate("$(x)`y`$z.tfm", err);
    EXPECT_EQ(err,
              "trove: Running gentfm  #(x)#y#$z.tfm\n"
              "trove: Appending font creation commands to missfont.log.\n");
    EXPECT_EQ(logged(), "gentfm  #(x)#y#$z.tfm\n");
}

TEST_F(Generation, RunsNothingForANameThatReadsAsAnOption) {
    std::string ran = root_.path("ran");
    write_tool_script(bin_, "gentfm", {"record", ran});
    std::string err;
    EXPECT_EQ(generate("-rf.tfm", err), std::nullopt);
    EXPECT_EQ(err,
              "warning: trove: not generating `-rf.tfm': a file name beginning with \"-\" reads "
              "as an option.\n");
    EXPECT_FALSE(exists(ran));
    EXPECT_EQ(logged(), "");
}

TEST_F(Generation, NeverLogsANameWithALineBreakAsTwoLines) {
    script_printing("");
    std::string err;
    generate("evil\ngentfm other.tfm", err);
    generate("evil\rgentfm other.tfm", err);
    EXPECT_EQ(logged(), "");
    generate("plain.tfm", err);
    EXPECT_EQ(logged(), "gentfm  plain.tfm\n");
}

TEST_F(Generation, RunsAnotherCommandAsItsWords) {
    script_printing("");
    testing::internal::CaptureStderr();
    trove::trv_run_generator("gentfm 'one two' three", TRV_FMT_TFM);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(arguments(), (std::vector<std::string>{"one two", "three"}));
}

// ---- the log -----------------------------------------------------------------------------

struct log_case {
    std::optional<std::string> missfont_log;
    std::string file;  // relative to the working directory; empty: nothing logged
    friend void PrintTo(const log_case &c, std::ostream *os) {
        *os << testing::PrintToString(c.missfont_log);
    }
};

class MissingFontLog : public Generation, public testing::WithParamInterface<log_case> {};

TEST_P(MissingFontLog, IsNamedByMissfontLog) {
    scoped_env log("MISSFONT_LOG", GetParam().missfont_log);
    scoped_env output("TEXMFOUTPUT", root_.root());
    testing::internal::CaptureStderr();
    trove::trv_log_missing_font(TRV_FMT_TFM, "gentfm  x.tfm");
    std::string err = testing::internal::GetCapturedStderr();
    if (GetParam().file.empty()) {
        EXPECT_EQ(err, "");
        EXPECT_TRUE(std::filesystem::is_empty(work_));
        EXPECT_FALSE(exists(root_.path("missfont.log")));
    } else {
        EXPECT_EQ(err, "trove: Appending font creation commands to " + GetParam().file + ".\n");
        EXPECT_EQ(read_text_file(work_ + "/" + GetParam().file), "gentfm  x.tfm\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, MissingFontLog,
                         testing::Values(log_case{std::nullopt, "missfont.log"},
                                         log_case{"1", "missfont.log"},
                                         log_case{"1 or more", "missfont.log"},
                                         log_case{"fonts.todo", "fonts.todo"}, log_case{"0", ""},
                                         log_case{"0 please", ""}));

TEST_F(Generation, LogsUnderTexmfoutputWhenTheCurrentDirectoryFails) {
    std::filesystem::create_directories(root_.path("output/sub"));
    scoped_env log("MISSFONT_LOG", "sub/fonts.todo");
    scoped_env output("TEXMFOUTPUT", root_.path("output"));
    testing::internal::CaptureStderr();
    trove::trv_log_missing_font(TRV_FMT_PK, "genpk a");
    trove::trv_log_missing_font(TRV_FMT_VF, "gentfm b");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trove: Appending font creation commands to " + root_.path("output/sub/fonts.todo") +
                  ".\n");
    EXPECT_EQ(read_text_file(root_.path("output/sub/fonts.todo")), "genpk a\ngentfm b\n");
}

TEST_F(Generation, LosesTheCommandWhenNoLogOpensAndTriesAgainLater) {
    scoped_env log("MISSFONT_LOG", "sub/fonts.todo");
    testing::internal::CaptureStderr();
    trove::trv_log_missing_font(TRV_FMT_TFM, "gentfm lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::filesystem::create_directories(work_ + "/sub");
    testing::internal::CaptureStderr();
    trove::trv_log_missing_font(TRV_FMT_TFM, "gentfm kept");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trove: Appending font creation commands to sub/fonts.todo.\n");
    EXPECT_EQ(read_text_file(work_ + "/sub/fonts.todo"), "gentfm kept\n");
}

struct format_case {
    int format;
    bool logged;
    friend void PrintTo(const format_case &c, std::ostream *os) { *os << "format " << c.format; }
};

class MissingFontLogFormats : public Generation, public testing::WithParamInterface<format_case> {};

TEST_P(MissingFontLogFormats, KeepsOnlyFontFormats) {
    testing::internal::CaptureStderr();
    trove::trv_log_missing_font(GetParam().format, "gen x");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged(), GetParam().logged ? "gen x\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MissingFontLogFormats,
    testing::Values(format_case{TRV_FMT_GF, true}, format_case{TRV_FMT_PK, true},
                    format_case{TRV_FMT_BITMAP_FONT, true}, format_case{TRV_FMT_TFM, true},
                    format_case{TRV_FMT_VF, true}, format_case{TRV_FMT_AFM, false},
                    format_case{TRV_FMT_BASE, false}, format_case{TRV_FMT_TYPE1, false},
                    format_case{TRV_FMT_LUMEN_CONFIG, false}));

}  // namespace
