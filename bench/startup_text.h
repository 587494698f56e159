/* Velt's first screen (the banner, the help screen and the first prompt) and its closing message,
 * as the yardstick programs write them. They must stay byte for byte what Velt writes; run.sh
 * compares the outputs before it measures anything. C and C++ both include this. */
#ifndef VELT_BENCH_STARTUP_TEXT_H
#define VELT_BENCH_STARTUP_TEXT_H

static const char STARTUP_TEXT[] =
    "Ｖｅｌｔ Version 1.1\n"
    "\nコマンド説明-------------------------------------------------------------------\n"
    "オプション                 :    p -> Pi型, t -> T型, f -> ファイル出力\n"
    "設計をする                 ->   design <[Z:port1][Z:port2][ATT-Level]> [-ptf]\n"
    "過去の設計値を表示する     ->   history [-f]\n"
    "直前の設計値を表示する     ->   !! [-f]\n"
    "ｎ個目の設計値を表示する   ->   !n [-f]\n"
    "メモリをリセットする       ->   reset\n"
    "図を表示する               ->   fig [-pt]\n"
    "ヘルプを表示する           ->   help or ?\n"
    "MS-DOSコマンド･ライン      ->   dos\n"
    "終了する                   ->   bye or q\n"
    "-------------------------------------------------------------------------------\n\n"
    "Velt>";

static const char CLOSING_TEXT[] = "\nＶｅｌｔ Version 1.1 を終了します.\n\n";

#define STARTUP_LEN (sizeof STARTUP_TEXT - 1)
#define CLOSING_LEN (sizeof CLOSING_TEXT - 1)

#endif
