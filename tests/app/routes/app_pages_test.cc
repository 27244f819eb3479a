// The route table: every named route in its fixed order with its transition.
#include "routes/app_pages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace moravin {
namespace {

// Routes are compared by position, so a route inserted in the middle shifts every later one and
// each of those reports a mismatch.
TEST(AppPages, RoutesInOrderWithTheirTransitions) {
  using T = RouteTransition;
  // The two editor routes with fade in their names fade, the first two routes have no transition,
  // and the rest slide.
  const std::vector<std::pair<std::string, RouteTransition>> expected = {
      {"/splash", T::none},           {"/", T::none},
      {"/login", T::slide},           {"/regist", T::slide},
      {"/forgetpwd", T::slide},       {"/editor", T::slide},
      {"/editorfade", T::fade},       {"/editor2", T::slide},
      {"/editorfade2", T::fade},      {"/historylist", T::slide},
      {"/search", T::slide},          {"/reminder", T::slide},
      {"/language", T::slide},        {"/theme", T::slide},
      {"/calendarset", T::slide},     {"/cellset", T::slide},
      {"/notifyset", T::slide},       {"/otherset", T::slide},
      {"/accountset", T::slide},      {"/accountsecurity", T::slide},
      {"/modifyname", T::slide},      {"/modifypwd", T::slide},
      {"/onlinedevice", T::slide},    {"/bindemail", T::slide},
      {"/logoff", T::slide},          {"/logoffemail", T::slide},
      {"/about", T::slide},           {"/multisync", T::slide},
      {"/homewidget", T::slide},      {"/widgetcalendarset", T::slide},
      {"/widgetweekset", T::slide},   {"/widgettodayset", T::slide},
      {"/privacypolicy", T::slide},   {"/useragreement", T::slide},
      {"/importsyscal", T::slide},
  };
  const std::vector<RouteDef> routes = AppPages::routes();
  // The number is stated apart from the list, so adding a route means changing both. These checks
  // must also stop the test, because the loop indexes both vectors by one counter.
  ASSERT_EQ(routes.size(), 35u);
  ASSERT_EQ(routes.size(), expected.size());
  for (std::size_t i = 0; i < routes.size(); ++i) {
    EXPECT_EQ(routes[i].name, expected[i].first) << "route " << i;
    EXPECT_EQ(routes[i].transition, expected[i].second) << routes[i].name;
    // This only asks whether a page builder is set; it is not called, so no page is created here.
    EXPECT_TRUE(routes[i].page) << routes[i].name << " builds no page";
  }
  // Converting to std::string makes this a comparison of text. It must name the first entry of the
  // table.
  EXPECT_EQ(std::string(AppPages::kInitial), "/splash");
  // The splash has no binding; the main window registers its controller.
  EXPECT_FALSE(routes[0].binding);
  EXPECT_TRUE(routes[1].binding);
}

}  // namespace
}  // namespace moravin
