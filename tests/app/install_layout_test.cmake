# Installs the build into a fresh prefix and checks that the program, its text file
# in share/pantoglyph, the desktop entry and the icon land where the desktop looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(path bin/pantoglyph share/pantoglyph/ptgx_text.dat share/applications/org.example.pantoglyph.desktop
             share/icons/hicolor/scalable/apps/pantoglyph.svg)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PREFIX}/share/pantoglyph/ptgx_text.dat" "${TEXT_FILE}"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed program text differs from ${TEXT_FILE}")
endif()

file(STRINGS "${PREFIX}/share/applications/org.example.pantoglyph.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=pantoglyph %f" "Icon=pantoglyph")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
