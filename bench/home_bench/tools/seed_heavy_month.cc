// Writes the records of a user with full working days (HeavyMonthData, from the current
// month on) into the record boxes of a documents folder, as the program keeps them
// without an account, so that the program itself can be timed over them:
// seed_heavy_month <documents dir>.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/common/heavy_month_data.h"
#include "bench/common/heavy_user_data.h"
#include "services/calendar/usermodel/hive_db.h"

int main(int argc, char** argv) {
  using namespace std::chrono;
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_heavy_month <documents dir>\n");
    return 2;
  }
  const year_month_day today{floor<days>(system_clock::now())};
  const local_days thisMonth{today.year() / today.month() / 1};
  const std::string boxes = std::string(argv[1]) + "/" + moravin::HiveDb::kDirectoryName;
  const bool ok = moravin::HeavyUserData::openAndPut(boxes, moravin::HeavyMonthData::events(thisMonth), {});
  moravin::HiveDb::close();
  if (!ok) std::fprintf(stderr, "seed_heavy_month: the boxes in %s could not be written\n", boxes.c_str());
  return ok ? 0 : 1;
}
