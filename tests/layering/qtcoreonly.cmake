# cmake -DEXECUTABLES="a;b;..." -P qtcoreonly.cmake
# Fails when one of the executables loads a Qt library other than QtCore and
# QtTest, or when its libraries cannot be listed at all.
if(NOT EXECUTABLES)
    message(FATAL_ERROR "no executables to check")
endif()
foreach(executable IN LISTS EXECUTABLES)
    execute_process(COMMAND ldd ${executable}
        OUTPUT_VARIABLE libraries ERROR_VARIABLE problem RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "ldd ${executable} failed: ${problem}")
    endif()
    # Without QtCore in the list the listing says nothing either way.
    if(NOT libraries MATCHES "libQt6Core\\.so")
        message(FATAL_ERROR "${executable}: QtCore missing from\n${libraries}")
    endif()
    string(REGEX MATCHALL "libQt6[A-Za-z]+\\.so" qt_libraries "${libraries}")
    list(REMOVE_DUPLICATES qt_libraries)
    list(REMOVE_ITEM qt_libraries libQt6Core.so libQt6Test.so)
    if(qt_libraries)
        message(FATAL_ERROR "${executable} needs only QtCore but loads ${qt_libraries}")
    endif()
    get_filename_component(name ${executable} NAME)
    message(STATUS "${name}: QtCore only")
endforeach()
