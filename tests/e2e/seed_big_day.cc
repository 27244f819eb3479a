// Writes one big day into the boxes of a documents folder, as the day editor saves it
// without an account, and prints its stored text: seed_big_day <documents dir> <yyyyMMdd>
// lines|line|lines1000. "lines" is a day of 10,000 short lines, "line" one line of 200,000
// characters, "lines1000" a day of 1,000 short lines.
#include <cstdio>
#include <memory>
#include <string>

#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table.h"
#include "support/big_day_text.h"

int main(int argc, char** argv) {
  using namespace moravin;
  const std::string shape = argc == 4 ? argv[3] : "";
  if (shape != "lines" && shape != "line" && shape != "lines1000") {
    std::fprintf(stderr, "usage: seed_big_day <documents dir> <yyyyMMdd> lines|line|lines1000\n");
    return 2;
  }
  if (!HiveDb::open(std::string(argv[1]) + "/Moravin").isOk()) return 1;
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = std::string(ItemTable::kUniqueIdPrefix) + argv[2];
  item->it_content = shape == "line"    ? test::longLineDay(200'000)
                     : shape == "lines" ? test::manyLinesDay(10'000)
                                        : test::manyLinesDay(1000);
  item->u_id = 0;
  item->u_mid = "";
  item->it_mtime = true;
  item->it_mdate = "2024-03-19T08:00:00.000000Z";
  const bool ok = HiveDb::itemTable()->put(*item->it_unique_id, item).isOk();
  HiveDb::close();
  if (ok) std::fputs(item->it_content->c_str(), stdout);
  return ok ? 0 : 1;
}
