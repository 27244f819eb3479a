# Every outside library the build uses, found once, exposed as INTERFACE targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(GTest REQUIRED)

pkg_check_modules(GLIBMM REQUIRED IMPORTED_TARGET glibmm-2.4 giomm-2.4)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(NOTIFY REQUIRED IMPORTED_TARGET libnotify)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET gstreamer-1.0)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
# The desktop's calendar store; only the host that reads it links it.
pkg_check_modules(ECAL REQUIRED IMPORTED_TARGET libecal-2.0)

# Non-GUI code (engine, services, models) may use these.
add_library(moravin_core_deps INTERFACE)
target_link_libraries(moravin_core_deps INTERFACE
  PkgConfig::GLIBMM PkgConfig::GIO_UNIX nlohmann_json::nlohmann_json fmt::fmt
  ZLIB::ZLIB ICU::uc ICU::i18n Threads::Threads ${CMAKE_DL_LIBS})

# Everything the application code may use.
add_library(moravin_app_deps INTERFACE)
target_link_libraries(moravin_app_deps INTERFACE moravin_core_deps
  PkgConfig::GTKMM PkgConfig::SOUP PkgConfig::SECRET PkgConfig::NOTIFY
  PkgConfig::GST PkgConfig::RSVG)
target_include_directories(moravin_app_deps INTERFACE
  ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/engine/include ${CMAKE_BINARY_DIR}/generated)

find_package(benchmark QUIET)
