# Puts the layout check's program at TO as well as FROM: a hard link where
# the folders share a file system, a copy where they do not.
get_filename_component(_folder "${TO}" DIRECTORY)
file(MAKE_DIRECTORY "${_folder}")
file(REMOVE "${TO}")
file(CREATE_LINK "${FROM}" "${TO}" COPY_ON_ERROR)
