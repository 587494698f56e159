#include "common/texts.h"

const char TEXT_BANNER[] = "Ｖｅｌｔ Version 1.1\n";

// The help screen. A full-width character takes two columns and the half-width "･" one, so every
// "->" and the ":" of the option line stand in column 28.
const char* const HELP_LINES[] = {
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
const std::size_t HELP_LINE_COUNT = sizeof HELP_LINES / sizeof HELP_LINES[0];

const char MSG_CLOSING[] = "\nＶｅｌｔ Version 1.1 を終了します.\n\n";
const char MSG_FORCED_END[] = "Ｖｅｌｔ Version 1.1 を強制終了します.....\n\n";
const char MSG_NO_MEMORY[] = "\nＶｅｌｔ Version 1.1 メモリが足りません.\n\n";
const char MSG_STDOUT_FAILED[] = "\nError ! : 標準出力への書き込みに失敗しました.\n\n";
const char MSG_INTERNAL_ERROR[] = "\nInternal Error ! : Ｖｅｌｔ内部でエラーが発生しました.\n";

const char MSG_GENERIC_ERROR[] = "\nError ! ...help? -> Type HELP or ?\n\n";
const char MSG_READ_FAILED[] = "\nError ! : コマンドの取得に失敗しました.\n\n";
const char MSG_NO_PAST_DESIGNS[] = "\nWarning ! : 過去の設計値がありません.\n\n";
const char MSG_NO_SUCH_DESIGN[] = "\nError ! : 指定の設計値がありません.\n\n";

const char TEXT_PARAM_HEADER[] = "\n\n以下のパラメータを入力してください.\n\n";
const char ASK_Z1[] = " Input impedance Z1(ohm) ( port 1 ) > ";
const char ASK_Z2[] = "Output impedance Z2(ohm) ( port 2 ) > ";
const char ASK_LEVEL[] = "         Power Attenuate Level (dB) > ";

const char CAUTION_BEFORE[] = "\nCaution ! : 設計数が";
const char CAUTION_AFTER[] = "個になりました.\n\n";

const char PAGER_PROMPT[] = "\nどれかキーを押してください.\n";

const char T_FIGURE[] =
    "\n"
    "    \t        IN -----[ R 1 ]-----*-----[ R 2 ]-----OUT\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t( port1:Z1 )             [ R 3 ]             ( port2:Z2 )\n"
    "    \t                            |\n"
    "    \t                            |\n"
    "    \t        GND-----------------*-----------------GND\n"
    "    \t                           Ｔ型\n"
    "\n";
const std::size_t T_FIGURE_LEN = sizeof T_FIGURE - 1;

const char PI_FIGURE[] =
    "\n"
    "    \t        IN --------*-----[ R 3 ]-----*--------OUT\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t( port1:Z1 )    [ R 1 ]           [ R 2 ]    ( port2:Z2 )\n"
    "    \t                   |                 |\n"
    "    \t                   |                 |\n"
    "    \t        GND--------*-----------------*--------GND\n"
    "    \t                           π型\n"
    "\n";
const std::size_t PI_FIGURE_LEN = sizeof PI_FIGURE - 1;

const char REPORT_FILE_NAME[] = "VELTOUT.ATT";
const char FILE_OPEN_FAILED_BEFORE[] = "\n";
const char FILE_OPEN_FAILED_AFTER[] = " : ファイルをオープンできません.\n";
const char MSG_WRITE_FAILED[] = "\nError ! : ファイルへの書き込みに失敗しました.\n\n";

const char TEXT_DOS_ENTER[] = "\nType EXIT to return to Velt...\n";
const char TEXT_DOS_RETURN[] = "\r\n";
