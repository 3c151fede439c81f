# Debian's hardening flags, as dpkg-buildflags gives them with hardening=+all on Debian 13:
# fortified string and memory calls (level 3, which GCC 12 has), strong stack protector,
# stack clash protection, control-flow protection (CET on x86), format checks, read-only
# relocations bound at start (relro, now) and position-independent executables. Off for
# the sanitizer and fuzz builds, which bring their own instrumentation.
option(PTGX_HARDENING "Build with Debian's hardening flags" ON)
if(PTGX_HARDENING AND NOT PTGX_SANITIZE AND NOT PTGX_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  # _FORTIFY_SOURCE needs an optimised build.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=3>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
