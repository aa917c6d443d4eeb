// The exact bytes `dravina history` prints of a store holding awkward values, written into it
// by the sqlite3 tool: quotes, commas, line ends, control characters, formula starts, text that
// is not UTF-8, NULLs, numbers of every size and kind, JSON that is no object, and rows that are
// no record; and JSON objects as the programs write them beside ones that only look alike.
#include "tests/e2e/Station.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kRows = R"sql(
INSERT INTO production_record (uuid, recorded_at, station, operator, program, program_version,
  operation, port_device, ecu_code_d, ecu_code_q, ecu_code_v, frame_number, engine_number,
  program_file, program_sha256, cpu, result, failure_text, failure_detail, kernel_source,
  kernel_label, kernel_sha256, flash_state, image_crc32, blocks_done, blocks_total,
  failed_block_address, eol_before, eol_after, message_number, duration_ms, trouble_codes)
VALUES
('a-001', '2026-12-24T09:00:00.000Z', 'EOL,1', 'anna "the" tech', 'fessolt', '1.4.0',
  'download', '/dev/ttyUSB0', 'D100', 'Q20', 'V3', '=HYPERLINK("x")', '+39 055',
  '/srv/programs/M4A_001.kpg', 'ab12', 'H8S2345', 'failed',
  'The ECU did not answer:' || char(10) || 'line "closed", again',
  'block 0x8000' || char(13) || char(10) || 'tab' || char(9) || 'end', 'built-in', 'K1', 'cd',
  'erased', '1A2B3C4D', 3, 9223372036854775807, 4294967296, NULL, NULL, 71, 48123, NULL),
('b-002', '2026-12-24T08:00:00.000Z', '-2', 'Jürgen Ölçü 日本 😀', 'dravina', '2.0',
  'eol_write', '  spaced  ', char(127), 'C1' || char(133), 'back\slash',
  'ZFA' || char(27) || '[31mX' || char(7), '@SUM(A1)', NULL, NULL, NULL, 'ok', NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  '{"z": 1.50, "a": "x\u00e9\"", "m": [1, 2e3, true, null], "n": {"y": -0}, "big": 9007199254740993}',
  '{"engine_number":"M4A","day":1}', NULL, 700,
  '{"read":["P0100","P0200"],"after_clear":[]}'),
('c-003', '2026-12-24T07:00:00.000Z', '', '', 'dravina', '', 'identify', NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 'started', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL),
('d-004', '2026-12-23T23:59:59.999Z', 42, 'x', 'fessolt', '1.4.0', 'download', NULL, 1.5,
  NULL, NULL, NULL, NULL, 'C:\progs\x.kpg', NULL, NULL, 'interrupted', NULL, NULL, NULL, NULL,
  NULL, 'programmed', NULL, -1, '12', 2.75, '[1,2]', '{oops', 4294967296, 'abc', '{}'),
('e-005', '2026-12-23T20:00:00.000Z', 'S', 'o', 'fessolt', '1', 'download', NULL, NULL, NULL,
  NULL, NULL, NULL, 'M4A.kpg', NULL, 'H8', 'failed',
  CAST(X'41FF42C3' AS TEXT), 'nul' || char(0) || 'in', NULL, NULL, NULL, 'untouched', NULL,
  0, 5, NULL, NULL, NULL, -2147483648, -9223372036854775808, NULL),
('g-007', '2026-12-23T19:00:00.000Z', 'S', 'o', 'dravina', '1', 'eol_write', NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '{"a":1,"b":[true,false,null,{"c":"x\u001f\n\"q"}],"d":{},"e":[],"f":-12,"g":"s/t","h":-49.92,"i":0.008,"j":1e-07,"k":1e+21}',
  '{"b":1,"a":2}', NULL, 1, '{"a":1,"a":2}'),
('h-008', '2026-12-23T18:00:00.000Z', 'S', 'o', 'dravina', '1', 'eol_write', NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '{"k":"\u00e9"}', '{"k":"\/"}', NULL, 1, '{"n":1.0,"o":0.1e1,"p":1E-7,"q":-0.0,"r":1.50}'),
('i-009', '2026-12-23T17:00:00.000Z', 'S', 'o', 'dravina', '1', 'eol_write', NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '{"k":"é"}', '{"m":-0,"n":0}', NULL, 1, '{"x":"\u0008","y":"\u001F"}'),
('j-010', '2026-12-23T16:00:00.000Z', 'S', 'o', 'dravina', '1', 'eol_write', NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, '{"d":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}', '{"n":1234567890123456,"p":123456789012345}', NULL, 1,
  '{"a\"":1,"a#":2,"e":"\u0000"}'),
('', '2026-12-24T10:00:00.000Z', 'S', 'o', 'p', '1', 'identify', NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, NULL, NULL, 1, NULL),
('f-006', '', 'S', 'o', 'p', '1', 'identify', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
  NULL, 'ok', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1,
  NULL);
)sql";

// The end is put after the last line too, so a listing that lacks its final line end fails the
// comparison. Text and JSON use "\n" and CSV uses "\r\n"; an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// GoogleTest builds a new fixture for each test, so each form is listed from a store of its own
// that holds just these rows. The expected texts are compared whole, and a single further record
// in the store would break all three.
class HistoryOutput : public ::testing::Test {
protected:
    // The assertions here are fatal, and GoogleTest skips the test body after a fatal failure in
    // SetUp. A store that could not be made or filled is therefore reported here and not as a long
    // difference in the output.
    void SetUp() override {
        // The first history makes the store and its schema; the rows go in beside dravina.
        ASSERT_EQ(station.Run(DRAVINA_PATH, {"history"}).status, 0);
        WriteWholeFile(station.folder / "rows.sql", kRows);
        // With -bail the tool stops at the first error and returns a failing status, which the
        // check below catches. The rows are one INSERT statement, so SQLite takes all of them or
        // none: a column missing from one row leaves the table without any.
        const ProgramRun fill = RunProgram(
            {SQLITE3_PATH, "-bail", station.Store(), ".read " + (station.folder / "rows.sql")},
            {.folder = station.folder.Path()});
        ASSERT_EQ(fill.status, 0) << fill.err;
    }

    // The subcommand goes in front of the given options, so {"--csv"} runs as history --csv and an
    // empty list as the plain text form. Status 0 is part of what is tested, since awkward values
    // must not make the listing fail. The check is an EXPECT because ASSERT macros need a function
    // that returns void.
    ProgramRun History(std::vector<std::string> args) const {
        args.insert(args.begin(), "history");
        const ProgramRun run = station.Run(DRAVINA_PATH, args);
        EXPECT_EQ(run.status, 0) << run.err;
        return run;
    }

    Station station;
};

// The text form is for reading, so it changes more than the others. The result "started" is shown
// as "did not finish", a program file is cut to its last part after either kind of slash
// (C:\progs\x.kpg gives x.kpg), and the line end inside the first failure text becomes a space.
// Other control characters are written out, as \x1B for the escape, so they cannot act on a
// terminal. Formula starts stay as they are, and the failure detail and the JSON columns are not
// shown.
TEST_F(HistoryOutput, Text) {
    // Trailing and double spaces count here. An empty value keeps the space beside it: the record
    // with no program version ends in "dravina " and the one with no cpu has two spaces before its
    // bracket. The bracket gives the blocks for an erased or programmed flash, even -1 of 12, but
    // for the untouched one it leaves out the stored 0 of 5.
    EXPECT_EQ(History({}).out,
              Lines(
                  {
                      "recorded_at (UTC)        operation           result          engine         "
                      "       frame                 station         program",
                      "2026-12-24T09:00:00.000Z download            failed          +39 055        "
                      "       =HYPERLINK(\"x\")       EOL,1           fessolt 1.4.0, M4A_001.kpg "
                      "H8S2345: The ECU did not answer: line \"closed\", again [flash erased, 3 of "
                      "9223372036854775807 blocks]",
                      "2026-12-24T08:00:00.000Z eol_write           ok              @SUM(A1)       "
                      "       ZFA\\x1B[31mX\\x07      -2              dravina 2.0",
                      "2026-12-24T07:00:00.000Z identify            did not finish                 "
                      "                                             dravina ",
                      "2026-12-23T23:59:59.999Z download            interrupted                    "
                      "                             42              fessolt 1.4.0, x.kpg  [flash "
                      "programmed, -1 of 12 blocks]",
                      "2026-12-23T20:00:00.000Z download            failed                         "
                      "                             S               fessolt 1, M4A.kpg H8: A�B� "
                      "[flash untouched]",
                      "2026-12-23T19:00:00.000Z eol_write           ok                             "
                      "                             S               dravina 1",
                      "2026-12-23T18:00:00.000Z eol_write           ok                             "
                      "                             S               dravina 1",
                      "2026-12-23T17:00:00.000Z eol_write           ok                             "
                      "                             S               dravina 1",
                      "2026-12-23T16:00:00.000Z eol_write           ok                             "
                      "                             S               dravina 1",
                  },
                  "\n"));
}

// A record stays on one line because control characters are written as \x and two digits for each
// byte: a line feed becomes \x0A and U+0085, two bytes in UTF-8, becomes \xC2\x85. A backslash is
// doubled, so a stored one cannot be taken for such an escape. A comma or a quote puts the field
// in quotes with its inner quotes doubled, while leading spaces alone do not. NULL and empty text
// both come out as an empty field.
TEST_F(HistoryOutput, Csv) {
    EXPECT_EQ(
        History({"--csv"}).out,
        Lines(
            {
                "uuid,recorded_at,station,operator,program,program_version,operation,port_device,"
                "ecu_code_d,ecu_code_q,ecu_code_v,frame_number,engine_number,program_file,program_"
                "sha256,cpu,result,failure_text,failure_detail,kernel_source,kernel_label,kernel_"
                "sha256,flash_state,image_crc32,blocks_done,blocks_total,failed_block_address,eol_"
                "before,eol_after,message_number,duration_ms,trouble_codes",
                "a-001,2026-12-24T09:00:00.000Z,\"EOL,1\",\"anna \"\"the\"\" "
                "tech\",fessolt,1.4.0,download,/dev/"
                "ttyUSB0,D100,Q20,V3,\"'=HYPERLINK(\"\"x\"\")\",'+39 "
                "055,/srv/programs/M4A_001.kpg,ab12,H8S2345,failed,\"The ECU did not "
                "answer:\\x0Aline \"\"closed\"\", again\",block "
                "0x8000\\x0D\\x0Atab\\x09end,built-in,K1,cd,erased,1A2B3C4D,3,9223372036854775807,"
                "4294967296,,,71,48123,",
                "b-002,2026-12-24T08:00:00.000Z,'-2,Jürgen Ölçü 日本 😀,dravina,2.0,eol_write,  "
                "spaced  "
                ",\\x7F,C1\\xC2\\x85,back\\\\slash,ZFA\\x1B[31mX\\x07,'@SUM(A1),,,,ok,,,,,,,,,,,\"{"
                "\"\"a\"\":\"\"xé\\\\\"\"\"\",\"\"big\"\":9007199254740993,\"\"m\"\":[1,2000,true,"
                "null],\"\"n\"\":{\"\"y\"\":0},\"\"z\"\":1.5}\",\"{\"\"day\"\":1,\"\"engine_"
                "number\"\":\"\"M4A\"\"}\",,700,\"{\"\"after_clear\"\":[],\"\"read\"\":["
                "\"\"P0100\"\",\"\"P0200\"\"]}\"",
                "c-003,2026-12-24T07:00:00.000Z,,,dravina,,identify,,,,,,,,,,started,,,,,,,,,,,,,,"
                "0,",
                "d-004,2026-12-23T23:59:59.999Z,42,x,fessolt,1.4.0,download,,1.5,,,,,C:"
                "\\\\progs\\\\x.kpg,,,interrupted,,,,,,programmed,,'-1,12,3,,,0,0,",
                "e-005,2026-12-23T20:00:00.000Z,S,o,fessolt,1,download,,,,,,,M4A.kpg,,H8,failed,"
                "A�B�,nul\\x00in,,,,untouched,,0,5,,,,'-2147483648,'-9223372036854775808,",
                "g-007,2026-12-23T19:00:00.000Z,S,o,dravina,1,eol_write,,,,,,,,,,ok,,,,,,,,,,,\"{"
                "\"\"a\"\":1,\"\"b\"\":[true,false,null,{\"\"c\"\":"
                "\"\"x\\\\u001f\\\\n\\\\\"\"q\"\"}],\"\"d\"\":{},\"\"e\"\":[],\"\"f\"\":-12,"
                "\"\"g\"\":\"\"s/"
                "t\"\",\"\"h\"\":-49.92,\"\"i\"\":0.008,\"\"j\"\":1e-07,\"\"k\"\":1e+21}\",\"{"
                "\"\"a\"\":2,\"\"b\"\":1}\",,1,\"{\"\"a\"\":2}\"",
                "h-008,2026-12-23T18:00:00.000Z,S,o,dravina,1,eol_write,,,,,,,,,,ok,,,,,,,,,,,\"{"
                "\"\"k\"\":\"\"é\"\"}\",\"{\"\"k\"\":\"\"/"
                "\"\"}\",,1,\"{\"\"n\"\":1,\"\"o\"\":1,\"\"p\"\":1e-07,\"\"q\"\":0,\"\"r\"\":1.5}"
                "\"",
                "i-009,2026-12-23T17:00:00.000Z,S,o,dravina,1,eol_write,,,,,,,,,,ok,,,,,,,,,,,\"{"
                "\"\"k\"\":\"\"é\"\"}\",\"{\"\"m\"\":0,\"\"n\"\":0}\",,1,\"{\"\"x\"\":"
                "\"\"\\\\b\"\",\"\"y\"\":\"\"\\\\u001f\"\"}\"",
                "j-010,2026-12-23T16:00:00.000Z,S,o,dravina,1,eol_write,,,,,,,,,,ok,,,,,,,,,,,\"{"
                "\"\"d\"\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
                "]]]]]]]]}\",\"{\"\"n\"\":1234567890123456,\"\"p\"\":123456789012345}\",,1,\"{"
                "\"\"a\\\\\"\"\"\":1,\"\"a#\"\":2,\"\"e\"\":\"\"\\\\u0000\"\"}\"",
            },
            "\r\n"));
}

// The heading, each record and the closing part take a line each, with a comma after every record
// but the last. Keys come in alphabetical order, not in the order of the table's columns. NULL
// becomes "" in a text column and null in a number or JSON column. The same holds for JSON text
// that cannot be shown as an object with content: [1,2], {oops and {} all give null.
TEST_F(HistoryOutput, Json) {
    // Stored objects are written anew, not copied. Keys are sorted by their real characters, so a"
    // comes before a#, and of two equal keys the last value wins: {"a":1,"a":2} gives {"a":2}.
    // Numbers lose their spelling, 2e3 becoming 2000, 1.50 becoming 1.5 and -0 becoming 0. Whole
    // numbers stay exact: 9007199254740993 is 2^53 + 1, which a double cannot hold. DEL and U+0085
    // stay raw here, as JSON requires escapes only below 0x20, for the quote and for the
    // backslash; they are octal in the literals because a hex escape could swallow the characters
    // after it.
    EXPECT_EQ(
        History({"--json"}).out,
        Lines(
            {
                "{\"command\":\"history\",\"format\":1,\"store\":\"" + station.Store() +
                    "\",\"records\":[",
                "{\"blocks_done\":3,\"blocks_total\":9223372036854775807,\"cpu\":\"H8S2345\","
                "\"duration_ms\":48123,\"ecu_code_d\":\"D100\",\"ecu_code_q\":\"Q20\",\"ecu_code_"
                "v\":\"V3\",\"engine_number\":\"+39 "
                "055\",\"eol_after\":null,\"eol_before\":null,\"failed_block_address\":4294967296,"
                "\"failure_detail\":\"block 0x8000\\r\\ntab\\tend\",\"failure_text\":\"The ECU did "
                "not answer:\\nline \\\"closed\\\", "
                "again\",\"flash_state\":\"erased\",\"frame_number\":\"=HYPERLINK(\\\"x\\\")\","
                "\"image_crc32\":\"1A2B3C4D\",\"kernel_label\":\"K1\",\"kernel_sha256\":\"cd\","
                "\"kernel_source\":\"built-in\",\"message_number\":71,\"operation\":\"download\","
                "\"operator\":\"anna \\\"the\\\" "
                "tech\",\"port_device\":\"/dev/"
                "ttyUSB0\",\"program\":\"fessolt\",\"program_file\":\"/srv/programs/"
                "M4A_001.kpg\",\"program_sha256\":\"ab12\",\"program_version\":\"1.4.0\","
                "\"recorded_at\":\"2026-12-24T09:00:00.000Z\",\"result\":\"failed\",\"station\":"
                "\"EOL,1\",\"trouble_codes\":null,\"uuid\":\"a-001\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":700,"
                "\"ecu_code_d\":\"\177\",\"ecu_code_q\":\"C1\302\205\",\"ecu_code_v\":"
                "\"back\\\\slash\",\"engine_number\":\"@SUM(A1)\",\"eol_after\":{\"day\":1,"
                "\"engine_number\":\"M4A\"},\"eol_before\":{\"a\":\"xé\\\"\",\"big\":"
                "9007199254740993,\"m\":[1,2000,true,null],\"n\":{\"y\":0},\"z\":1.5},\"failed_"
                "block_address\":null,\"failure_detail\":\"\",\"failure_text\":\"\",\"flash_"
                "state\":\"\",\"frame_number\":\"ZFA\\u001b[31mX\\u0007\",\"image_crc32\":\"\","
                "\"kernel_label\":\"\",\"kernel_sha256\":\"\",\"kernel_source\":\"\",\"message_"
                "number\":null,\"operation\":\"eol_write\",\"operator\":\"Jürgen Ölçü 日本 "
                "😀\",\"port_device\":\"  spaced  "
                "\",\"program\":\"dravina\",\"program_file\":\"\",\"program_sha256\":\"\","
                "\"program_version\":\"2.0\",\"recorded_at\":\"2026-12-24T08:00:00.000Z\","
                "\"result\":\"ok\",\"station\":\"-2\",\"trouble_codes\":{\"after_clear\":[],"
                "\"read\":[\"P0100\",\"P0200\"]},\"uuid\":\"b-002\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":0,\"ecu_"
                "code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\","
                "\"eol_after\":null,\"eol_before\":null,\"failed_block_address\":null,\"failure_"
                "detail\":\"\",\"failure_text\":\"\",\"flash_state\":\"\",\"frame_number\":\"\","
                "\"image_crc32\":\"\",\"kernel_label\":\"\",\"kernel_sha256\":\"\",\"kernel_"
                "source\":\"\",\"message_number\":null,\"operation\":\"identify\",\"operator\":"
                "\"\",\"port_device\":\"\",\"program\":\"dravina\",\"program_file\":\"\",\"program_"
                "sha256\":\"\",\"program_version\":\"\",\"recorded_at\":\"2026-12-24T07:00:00."
                "000Z\",\"result\":\"started\",\"station\":\"\",\"trouble_codes\":null,\"uuid\":"
                "\"c-003\"},",
                "{\"blocks_done\":-1,\"blocks_total\":12,\"cpu\":\"\",\"duration_ms\":0,\"ecu_code_"
                "d\":\"1.5\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\",\"eol_"
                "after\":null,\"eol_before\":null,\"failed_block_address\":3,\"failure_detail\":"
                "\"\",\"failure_text\":\"\",\"flash_state\":\"programmed\",\"frame_number\":\"\","
                "\"image_crc32\":\"\",\"kernel_label\":\"\",\"kernel_sha256\":\"\",\"kernel_"
                "source\":\"\",\"message_number\":0,\"operation\":\"download\",\"operator\":\"x\","
                "\"port_device\":\"\",\"program\":\"fessolt\",\"program_file\":\"C:\\\\progs\\\\x."
                "kpg\",\"program_sha256\":\"\",\"program_version\":\"1.4.0\",\"recorded_at\":"
                "\"2026-12-23T23:59:59.999Z\",\"result\":\"interrupted\",\"station\":\"42\","
                "\"trouble_codes\":null,\"uuid\":\"d-004\"},",
                "{\"blocks_done\":0,\"blocks_total\":5,\"cpu\":\"H8\",\"duration_ms\":-"
                "9223372036854775808,\"ecu_code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\","
                "\"engine_number\":\"\",\"eol_after\":null,\"eol_before\":null,\"failed_block_"
                "address\":null,\"failure_detail\":\"nul\\u0000in\",\"failure_text\":\"A�B�\","
                "\"flash_state\":\"untouched\",\"frame_number\":\"\",\"image_crc32\":\"\",\"kernel_"
                "label\":\"\",\"kernel_sha256\":\"\",\"kernel_source\":\"\",\"message_number\":-"
                "2147483648,\"operation\":\"download\",\"operator\":\"o\",\"port_device\":\"\","
                "\"program\":\"fessolt\",\"program_file\":\"M4A.kpg\",\"program_sha256\":\"\","
                "\"program_version\":\"1\",\"recorded_at\":\"2026-12-23T20:00:00.000Z\",\"result\":"
                "\"failed\",\"station\":\"S\",\"trouble_codes\":null,\"uuid\":\"e-005\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":1,\"ecu_"
                "code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\","
                "\"eol_after\":{\"a\":2,\"b\":1},\"eol_before\":{\"a\":1,\"b\":[true,false,null,{"
                "\"c\":\"x\\u001f\\n\\\"q\"}],\"d\":{},\"e\":[],\"f\":-12,\"g\":\"s/"
                "t\",\"h\":-49.92,\"i\":0.008,\"j\":1e-07,\"k\":1e+21},\"failed_block_address\":"
                "null,\"failure_detail\":\"\",\"failure_text\":\"\",\"flash_state\":\"\",\"frame_"
                "number\":\"\",\"image_crc32\":\"\",\"kernel_label\":\"\",\"kernel_sha256\":\"\","
                "\"kernel_source\":\"\",\"message_number\":null,\"operation\":\"eol_write\","
                "\"operator\":\"o\",\"port_device\":\"\",\"program\":\"dravina\",\"program_file\":"
                "\"\",\"program_sha256\":\"\",\"program_version\":\"1\",\"recorded_at\":\"2026-12-"
                "23T19:00:00.000Z\",\"result\":\"ok\",\"station\":\"S\",\"trouble_codes\":{\"a\":2}"
                ",\"uuid\":\"g-007\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":1,\"ecu_"
                "code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\","
                "\"eol_after\":{\"k\":\"/"
                "\"},\"eol_before\":{\"k\":\"é\"},\"failed_block_address\":null,\"failure_detail\":"
                "\"\",\"failure_text\":\"\",\"flash_state\":\"\",\"frame_number\":\"\",\"image_"
                "crc32\":\"\",\"kernel_label\":\"\",\"kernel_sha256\":\"\",\"kernel_source\":\"\","
                "\"message_number\":null,\"operation\":\"eol_write\",\"operator\":\"o\",\"port_"
                "device\":\"\",\"program\":\"dravina\",\"program_file\":\"\",\"program_sha256\":"
                "\"\",\"program_version\":\"1\",\"recorded_at\":\"2026-12-23T18:00:00.000Z\","
                "\"result\":\"ok\",\"station\":\"S\",\"trouble_codes\":{\"n\":1,\"o\":1,\"p\":1e-"
                "07,\"q\":0,\"r\":1.5},\"uuid\":\"h-008\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":1,\"ecu_"
                "code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\","
                "\"eol_after\":{\"m\":0,\"n\":0},\"eol_before\":{\"k\":\"é\"},\"failed_block_"
                "address\":null,\"failure_detail\":\"\",\"failure_text\":\"\",\"flash_state\":\"\","
                "\"frame_number\":\"\",\"image_crc32\":\"\",\"kernel_label\":\"\",\"kernel_"
                "sha256\":\"\",\"kernel_source\":\"\",\"message_number\":null,\"operation\":\"eol_"
                "write\",\"operator\":\"o\",\"port_device\":\"\",\"program\":\"dravina\",\"program_"
                "file\":\"\",\"program_sha256\":\"\",\"program_version\":\"1\",\"recorded_at\":"
                "\"2026-12-23T17:00:00.000Z\",\"result\":\"ok\",\"station\":\"S\",\"trouble_"
                "codes\":{\"x\":\"\\b\",\"y\":\"\\u001f\"},\"uuid\":\"i-009\"},",
                "{\"blocks_done\":null,\"blocks_total\":null,\"cpu\":\"\",\"duration_ms\":1,\"ecu_"
                "code_d\":\"\",\"ecu_code_q\":\"\",\"ecu_code_v\":\"\",\"engine_number\":\"\","
                "\"eol_after\":{\"n\":1234567890123456,\"p\":123456789012345},\"eol_before\":{"
                "\"d\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
                "]]]]},\"failed_block_address\":null,\"failure_detail\":\"\",\"failure_text\":\"\","
                "\"flash_state\":\"\",\"frame_number\":\"\",\"image_crc32\":\"\",\"kernel_label\":"
                "\"\",\"kernel_sha256\":\"\",\"kernel_source\":\"\",\"message_number\":null,"
                "\"operation\":\"eol_write\",\"operator\":\"o\",\"port_device\":\"\",\"program\":"
                "\"dravina\",\"program_file\":\"\",\"program_sha256\":\"\",\"program_version\":"
                "\"1\",\"recorded_at\":\"2026-12-23T16:00:00.000Z\",\"result\":\"ok\",\"station\":"
                "\"S\",\"trouble_codes\":{\"a\\\"\":1,\"a#\":2,\"e\":\"\\u0000\"},\"uuid\":\"j-"
                "010\"}",
                "],\"count\":9,\"ok\":true}",
            },
            "\n"));
}

// A store whose oldest rows lie on a page that reads as garbage: the listing stops there in
// every form, and the JSON document still ends whole, saying so.
class HistoryOfABrokenStore : public ::testing::Test {
protected:
    // The order of the steps matters: dravina makes the schema, the rows go in, the whole store is
    // copied, the page is located, and only then is it overwritten. Once the page is damaged, the
    // sqlite3 tool could no longer be relied on to read the table either.
    void SetUp() override {
        ASSERT_EQ(station.Run(DRAVINA_PATH, {"history"}).status, 0);
        // Time grows with i: row 1 is 1 December at 01:00 and row 300 is 13 December at 12:00 (300
        // / 24 = 12, remainder 12). The rows are thus inserted oldest first, and the uuid tells a
        // row's place. The 400 characters in each make over 120,000 bytes, more than one page even
        // at SQLite's largest page size of 65536, so one broken page cannot take all the records.
        // An INSERT prints nothing, hence the empty result.
        ASSERT_EQ(
            Sqlite("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                   "300) INSERT INTO production_record (uuid, recorded_at, station, operator, "
                   "program, program_version, operation, result, duration_ms, failure_text) "
                   "SELECT printf('r-%04d', i), printf('2026-12-%02dT%02d:00:00.000Z', 1 + "
                   "i / 24, i % 24), 'S', 'o', 'dravina', '1', 'identify', 'ok', i, "
                   "printf('%.400c', 'x') FROM n"),
            "");
        // This copy is the reference for the JSON test, which lists it with --record-db to learn
        // what the damaged store would have given.
        std::filesystem::copy_file(station.Store(), station.folder / "whole.sqlite");
        // The table's first leaf holds the oldest rows, which come last.
        const std::string page = Sqlite("SELECT min(pageno) FROM dbstat WHERE name = "
                                        "'production_record' AND pagetype = 'leaf'");
        const std::string size = Sqlite("PRAGMA page_size");
        // std::stol throws on an empty string, so a query that found no leaf has to stop the
        // set-up here. The dbstat table exists only in an sqlite3 tool built with it.
        ASSERT_FALSE(page.empty());
        // Opening for both reading and writing keeps the file's content; for writing alone it
        // would be cut to nothing. The stream closes at the end of this function, so the zeros are
        // in the file before a test starts dravina.
        std::fstream file(station.Store(), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite counts pages from 1, so page 5 of a store with 4096-byte pages begins at byte 4 *
        // 4096 = 16384.
        file.seekp((std::stol(page) - 1) * std::stol(size));
        // Exactly one page is overwritten, and its neighbours stay readable. A page's type stands
        // in its first byte and 0 is no valid type, so SQLite reports damage instead of finding an
        // empty page.
        file << std::string(static_cast<std::size_t>(std::stol(size)), '\0');
    }

    // Gives the first line of the tool's output without its line end, which suits queries with a
    // single value. Without any output the result is empty; a failing statement also fails the
    // running test through the status check.
    std::string Sqlite(const std::string& sql) const {
        const ProgramRun run = RunProgram({SQLITE3_PATH, "-bail", station.Store(), sql},
                                          {.folder = station.folder.Path()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.substr(0, run.out.find('\n'));
    }

    // The words after the store's path are those of SQLite followed by those of Qt's driver, so a
    // library that words its error differently breaks these tests without a change in dravina. The
    // same text is expected on the error stream and inside the JSON document.
    std::string Failure() const {
        return station.Store() +
               ": cannot read the records: database disk image is malformed Unable to fetch row";
    }

    Station station;
};

// Records are written as they are read, so the failure comes when part of the document is already
// out. The test checks that the document is still closed properly, that its count fits its
// records, and that those records are the same bytes an undamaged store gives.
TEST_F(HistoryOfABrokenStore, JsonEndsWithTheFailureAfterTheRecordsBeforeIt) {
    const ProgramRun run = station.Run(DRAVINA_PATH, {"history", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "dravina history: " + Failure() + "\n");
    const QJsonObject document = Json(run.out);
    const int count = document["count"].toInt();
    // Both bounds are needed: above 0 shows that records were printed before the failure, and
    // below 300 that the broken page was really met. The exact number depends on how many rows
    // share that page, so it is not fixed here.
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 300);
    EXPECT_EQ(document["records"].toArray().size(), count);
    // The expected end starts with the line end of the last record, so no comma may stand before
    // it, although further rows were due. A separator can therefore be written only once the next
    // record has been read.
    const std::string end = "\n],\"count\":" + std::to_string(count) +
                            ",\"ok\":false,\"status\":1,\"error\":{\"text\":\"" + Failure() +
                            "\"}}\n";
    // The comparison below cuts off as many characters as this end has, so it makes sense only
    // when the output really ends this way.
    ASSERT_TRUE(run.out.ends_with(end)) << run.out.substr(run.out.size() - end.size() - 40);

    // What came before the failure is the whole store's listing up to that record.
    const ProgramRun whole = station.Run(
        DRAVINA_PATH, {"history", "--json", "--record-db", station.folder / "whole.sqlite"});
    // Records come newest first, so the last one tells how far the listing got. With 280 records
    // read it would be r-0021, as 301 - 280 = 21.
    const std::string uuid = S(document["records"].toArray().last().toObject()["uuid"]);
    // The uuid is the last key of a record in alphabetical order, so this text with its closing
    // brace marks the record's end in the whole listing.
    const std::string last = "\"uuid\":\"" + uuid + "\"}";
    // The two documents name their own store; from the records on they are the same.
    const std::string records = "\"records\":[";
    const std::size_t from = whole.out.find(records), upTo = whole.out.find(last);
    ASSERT_NE(upTo, std::string::npos);
    const std::string streamed = run.out.substr(0, run.out.size() - end.size());
    // The length runs from the start of the records through the closing brace: with from at 60,
    // upTo at 1000 and 16 characters in last, it is 1000 + 16 - 60 = 956. Comparing inside
    // EXPECT_TRUE keeps two very long texts out of the failure message.
    EXPECT_TRUE(streamed.substr(streamed.find(records)) ==
                whole.out.substr(from, upTo + last.size() - from));
}

TEST_F(HistoryOfABrokenStore, TextAndCsvStopWithTheFailureSaid) {
    // The JSON listing's own count is the measure for the other two forms, which must stop at the
    // same record of the same store.
    const int count = Json(station.Run(DRAVINA_PATH, {"history", "--json"}).out)["count"].toInt();
    // Each form is paired with its line end. The last argument, "history" or "--csv", also names
    // the form in the failure messages.
    const std::vector<std::pair<std::vector<std::string>, std::string>> forms = {
        {{"history"}, "\n"}, {{"history", "--csv"}, "\r\n"}};
    for (const auto& [args, end] : forms) {
        const ProgramRun run = station.Run(DRAVINA_PATH, args);
        EXPECT_EQ(run.status, 1) << args.back();
        EXPECT_EQ(run.err, "dravina history: " + Failure() + "\n") << args.back();
        // Counting line ends counts records only because neither form lets a value break its line.
        // The search moves on by the length of the line end, so "\r\n" is counted once.
        std::size_t lines = 0;
        for (std::size_t at = run.out.find(end); at != std::string::npos;
             at = run.out.find(end, at + end.size()))
            ++lines;
        // The heading, then each record read before the broken page.
        EXPECT_EQ(lines, static_cast<std::size_t>(count) + 1) << args.back();
        // The output must stop after a whole line, with no part of the record that could not be
        // read. With 280 records that makes 281 lines, and the failure itself stands only on the
        // error stream.
        EXPECT_TRUE(run.out.ends_with(end)) << args.back();
    }
}

} // namespace
