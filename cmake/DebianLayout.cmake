# Run by CPack after it installed the files into its staging folder, before
# it builds the package. The install rules put the udev rule under the
# prefix, as a local installation wants; Debian 12 keeps the rules of its
# packages in /lib/udev/rules.d, outside /usr.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(IS_DIRECTORY ${root}/usr/lib/udev)
    file(MAKE_DIRECTORY ${root}/lib)
    file(RENAME ${root}/usr/lib/udev ${root}/lib/udev)
    file(GLOB left ${root}/usr/lib/*)
    if(NOT left)
        file(REMOVE_RECURSE ${root}/usr/lib)
    endif()
endif()
