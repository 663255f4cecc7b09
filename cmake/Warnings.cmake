# Warnings, applied to every target of this project once all of them are
# defined (aviary_warn_targets(), called last in the top-level
# CMakeLists.txt), so that a new library, program or test needs nothing of
# its own. Qt's and GoogleTest's headers are system headers and stay quiet.
#
# Not -Wmissing-field-initializers (part of -Wextra): the column tables, error
# records and exchange profiles name the leading members of an aggregate and
# let the others take their default member initializers, which is all that
# warning reports.
#
#   -DAVIARY_WARNINGS_AS_ERRORS=ON   a warning stops the build. Off by default,
#                                    so that a newer compiler's new warning does
#                                    not stop someone building a release;
#                                    `scripts/aviary test` turns it on.
option(AVIARY_WARNINGS_AS_ERRORS "Stop the build at any compiler warning" OFF)

function(aviary_warn_targets)
    set(flags -Wall -Wextra -Wno-missing-field-initializers)
    if(AVIARY_WARNINGS_AS_ERRORS)
        list(APPEND flags -Werror)
    endif()
    aviary_targets_in(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_compile_options(${target} PRIVATE ${flags})
        endif()
    endforeach()
endfunction()
