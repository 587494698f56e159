// The console in UTF-8 on request; the report file stays Shift_JIS.
#include <gtest/gtest.h>

#include <string>

#include "support/run_velt.h"

namespace {

// UTF-8 literals (u8) are not converted to Shift_JIS by the compiler.
const std::string UTF8_BANNER = u8"Ｖｅｌｔ Version 1.1\n\nコマンド説明---";
const std::string UTF8_OPTION_LINE =
    u8"オプション                 :    p -> Pi型, t -> T型, f -> ファイル出力\n";
const std::string UTF8_DOS_LINE = u8"MS-DOSコマンド･ライン      ->   dos\n";
const std::string UTF8_ERROR = u8"\nWarning ! : 過去の設計値がありません.\n\n";
const std::string UTF8_CLOSING = u8"\nＶｅｌｔ Version 1.1 を終了します.\n\n";

TEST(Charset, Utf8ConsoleOnRequest) {
    for (const char* value : {"UTF-8", "utf-8", "utf8", "Utf8"}) {
        SCOPED_TRACE(value);
        temp_dir tmp;
        const std::string& dir = tmp.path;
        run_options o;
        o.env = {std::string("VELT_CHARSET=") + value};
        o.dir = dir;
        velt_run r = run_velt("history\ndesign [50][75][10] -pf\nfig -p\nbye\n", o);
        EXPECT_EQ(r.out.find(UTF8_BANNER), 0u);
        EXPECT_NE(r.out.find(UTF8_OPTION_LINE), std::string::npos);
        EXPECT_NE(r.out.find(UTF8_DOS_LINE), std::string::npos);
        EXPECT_NE(r.out.find(u8"    \t                           π型\n"), std::string::npos);
        EXPECT_EQ(r.err, UTF8_ERROR + UTF8_CLOSING);
        // The report file holds the Shift_JIS caption bytes all the same.
        std::string file = read_file(dir + "/VELTOUT.ATT");
        EXPECT_NE(file.find("\x83\xce\x8c\x5e\r\n"), std::string::npos);
        EXPECT_EQ(file.find(u8"π"), std::string::npos);
    }
}

TEST(Charset, AnyOtherValueKeepsShiftJis) {
    velt_run plain = run_velt("history\nbye\n");
    for (const char* value : {"", "SJIS", "UTF-16", "latin1"}) {
        SCOPED_TRACE(value);
        run_options o;
        o.env = {std::string("VELT_CHARSET=") + value};
        velt_run r = run_velt("history\nbye\n", o);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.err, plain.err);
    }
    EXPECT_EQ(plain.out.find(STARTUP), 0u);
}

}  // namespace
