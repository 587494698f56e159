#include "shell/banner.h"

#include "common/messages.h"
#include "common/output.h"
#include "design/history.h"

namespace {

// The help screen. A full-width character takes two columns and the half-width "･" one, so every
// "->" and the ":" of the option line stand in column 28.
const char* const help_lines[] = {
    "\nコマンド説明-------------------------------------------------------------------\n",
    "オプション                 :    p -> Pi型, t -> T型, f -> ファイル出力\n",
    "設計をする                 ->   design <[Z:port1][Z:port2][ATT-Level]> [-ptf]\n",
    "過去の設計値を表示する     ->   history [-f]\n",
    "直前の設計値を表示する     ->   !! [-f]\n",
    "ｎ個目の設計値を表示する   ->   !n [-f]\n",
    "メモリをリセットする       ->   reset\n",
    "図を表示する               ->   fig [-pt]\n",
    "ヘルプを表示する           ->   help or ?\n",
    "MS-DOSコマンド･ライン      ->   dos\n",
    "終了する                   ->   bye or q\n",
    "-------------------------------------------------------------------------------\n\n",
};

}  // namespace

void outhelp() {
    for (const char* line : help_lines)
        out_str(OUT_STDOUT, line);
}

void initsys() {
    if (!create_store()) {
        out_str(OUT_STDERR, MSG_NO_MEMORY);
        velt_exit(1);
    }
    resptr = 0;
    out_str(OUT_STDOUT, "Ｖｅｌｔ Version 1.1\n");
    outhelp();
    out_str(OUT_STDOUT, PROMPT);
}
