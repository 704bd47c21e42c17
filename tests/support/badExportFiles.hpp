// Files that are no project export, each with the reason its reader gives: the headless tool
// prints it after the file's name, the window's Import after "That file is not a valid project
// export:". Both read the file's bytes as they are, so both name the same fault and place.
#pragma once

#include <string>
#include <vector>

namespace sparkbench::testing {

struct BadExportFile {
  const char* name;
  std::string bytes;
  const char* reason;
};

inline std::vector<BadExportFile> badExportFiles() {
  const std::string head = "{\"version\": 2, \"name\": ";
  const std::string circuit =
      "\"circuits\": [{\"id\": \"c\", \"name\": \"C\", \"circuit\": {\"components\": [";
  return {
      {"empty", "", "not valid JSON: the text is empty"},
      {"only white space", " \n\t\n", "not valid JSON: the text is empty"},
      {"cut short", head + "\"P\", \"circ",
       "not valid JSON: the text ends too early at line 1, column 34"},
      {"cut short after a line", "{\n  \"version\": 2,\n",
       "not valid JSON: the text ends too early at line 3, column 1"},
      {"unexpected text on line 2", "{\"version\": 2,\n \"name\": P}",
       "not valid JSON: unexpected text at line 2, column 10"},
      // Bytes that are not UTF-8 are named where their character starts, columns counted in
      // bytes; that fault comes first wherever it is in the file.
      {"UTF-16 with its byte-order mark", std::string("\xff\xfe{\0}\0", 6),
       "not UTF-8 text at line 1, column 1"},
      {"Latin-1 name", head + "\"caf\xe9\"}", "not UTF-8 text at line 1, column 28"},
      {"broken character on line 3", "{\n  \"version\": 2,\n  \"name\": \"\xc3(\"\n}",
       "not UTF-8 text at line 3, column 12"},
      {"character cut short at the end", "{\"name\": \"\xe2\x82",
       "not UTF-8 text at line 1, column 11"},
      {"overlong slash after a syntax error", "[x, \"\xc0\xaf\"]",
       "not UTF-8 text at line 1, column 6"},
      {"a picture", "\x89PNG\r\n\x1a\n\xff\xfe", "not UTF-8 text at line 1, column 1"},
      {"NUL byte", std::string("{\"version\": 2\0}", 15), "not valid JSON"},
      {"number too large",
       head + "\"P\", \"activeCircuitId\": \"c\", " + circuit +
           "{\"id\": \"r\", \"type\": \"resistor\", \"x\": 1e999, \"y\": 0}], "
           "\"wires\": []}}]}",
       "a number is too large for this program"},
      {"a part's position as text",
       head + "\"P\", \"activeCircuitId\": \"c\", " + circuit +
           "{\"id\": \"r\", \"type\": \"resistor\", \"x\": \"1\", "
           "\"y\": 0}], \"wires\": []}}]}",
       "circuits[0].circuit.components[0].x: expected a number, found a string"},
  };
}

}  // namespace sparkbench::testing
