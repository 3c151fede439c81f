# Debian's hardening flags, as dpkg-buildflags gives them with hardening=+all on bookworm:
# fortified string and memory calls, strong stack protector, format checks, read-only
# relocations bound at start (relro, now) and position-independent executables. Off for
# the sanitizer and fuzz builds, which bring their own instrumentation.
option(PTGX_HARDENING "Build with Debian's hardening flags" ON)
if(PTGX_HARDENING AND NOT PTGX_SANITIZE AND NOT PTGX_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # _FORTIFY_SOURCE needs an optimised build.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
