// Scripts: the statement reader and the check of each statement, never
// their execution. The bytes are a script file; after its first statement
// every statement is read, logged, its words looked up and its text decoded,
// and a SET statement is checked and taken as the script's setting.
#include <string>

#include "API/script_runner.h"
#include "fuzz_target.h"

namespace {

void fuzzScript(const uint8_t* data, size_t size) {
  const std::string path = lxfuzz::writeScratch("fuzz.lxs", data, size);
  Script script;
  if (script.open(path.c_str()) != 0) return;
  ScriptStatement& statement = script.statement();
  while (statement.read() == 0) {
    if (statement.tooLong()) continue;
    script.log(statement.text());
    for (int32_t i = 0; i < statement.count(); ++i) scriptKeywordId(statement.token(i));
    statement.engineText(statement.rest(1));
    if (statement.id(0) == kKwSet) script.doSetting();
  }
}

const lxfuzz::Registration script("script", &fuzzScript, {"tests/fuzz/seeds/script", "tests/data/scripts",
                                                          "tools/lxhscript/sample/sample.lxs"});

}  // namespace
