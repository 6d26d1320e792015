# Unit test programs: name, folder under tests/unit, libraries, labels.
# SIMULATION: needs the simulated instrument, so only in native builds.
analyzer_unit_test(unit_utilities Frameworks/Utilities LIBS analyzer_framework)
analyzer_unit_test(unit_threading Frameworks/Threading LIBS analyzer_framework)
analyzer_unit_test(unit_platform Platform LIBS vetra_platform SIMULATION)
analyzer_unit_test(unit_sdcard Frameworks/SdCard LIBS analyzer_framework SIMULATION)
analyzer_unit_test(unit_configuration Frameworks/Configuration LIBS analyzer_framework)
if(TARGET unit_configuration)
  target_compile_definitions(unit_configuration PRIVATE ANALYZER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
analyzer_unit_test(unit_messaging Frameworks/Messaging LIBS analyzer_framework)
analyzer_unit_test(unit_networking Frameworks/Networking LIBS analyzer_framework)
analyzer_unit_test(unit_measurement_arithmetic System/MeasurementEngineArithmetic LIBS analyzer_system)
analyzer_unit_test(unit_measurement System/MeasurementEngine LIBS analyzer_system SIMULATION LABELS slow)
analyzer_unit_test(unit_drivers Drivers LIBS analyzer_system SIMULATION LABELS slow)
analyzer_unit_test(unit_drivers_cycletool Drivers/CycleTool LIBS vetra_core_cycletool SIMULATION CYCLETOOL)
analyzer_unit_test(unit_cycletool cycletool LIBS cycletool_lib CYCLETOOL)
analyzer_unit_test(unit_cycletool_simulated cycletool/Simulated LIBS cycletool_lib SIMULATION CYCLETOOL LABELS slow)
analyzer_unit_test(unit_systemcontrol System/SystemControl LIBS analyzer_system SIMULATION LABELS slow)
if(TARGET unit_systemcontrol)
  target_compile_definitions(unit_systemcontrol PRIVATE ANALYZER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
analyzer_unit_test(unit_loggingcontrol System/LoggingControl LIBS analyzer_system SIMULATION)
analyzer_unit_test(unit_controllers System/Controllers LIBS analyzer_system)
analyzer_unit_test(unit_testinterface System/TestInterface LIBS analyzer_system LABELS slow)
analyzer_unit_test(unit_logging_files System/LoggingControl/Files LIBS analyzer_system)
# The codec runs the real ALSA library against the test's own configuration, set for the test process
# only: a null PCM behind a file that records what is played, and a control plugin built here that
# stands for the codec's mixer.
analyzer_unit_test(unit_codec cycletool/Codec LIBS cycletool_lib CYCLETOOL)
if(TARGET unit_codec)
  find_package(ALSA REQUIRED)
  add_library(codec_test_mixer MODULE ${CMAKE_CURRENT_SOURCE_DIR}/unit/cycletool/Codec/TestMixerPlugin.c)
  target_link_libraries(codec_test_mixer PRIVATE ALSA::ALSA analyzer_options)
  set_target_properties(codec_test_mixer PROPERTIES PREFIX "")
  # A shared plugin: the library finds its entry point by its versioned symbol.
  target_compile_definitions(codec_test_mixer PRIVATE PIC)
  add_dependencies(unit_codec codec_test_mixer)
  target_compile_definitions(unit_codec PRIVATE CODEC_TEST_MIXER_PLUGIN="$<TARGET_FILE:codec_test_mixer>")
  # The plugin interface gives a control's close no result, so a failing close is the library's real
  # close with its result replaced.
  target_link_options(unit_codec PRIVATE -Wl,--wrap=snd_mixer_close)
endif()
