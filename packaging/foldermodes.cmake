# Run by CPack once it has installed the package's files into its staging
# folder (CPACK_PRE_BUILD_SCRIPTS): the folders it made there took their
# modes from the builder's umask (0700 under umask 077), and the package
# would carry them to every machine it is installed on. Every folder is
# 0755, as Debian's own packages have them (dh_fixperms); the files have
# their modes from install() already.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY}
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
