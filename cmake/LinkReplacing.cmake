# cmake -DSOURCE=file -DLINK=path -DTAG=name -P LinkReplacing.cmake
# Makes LINK a symbolic link to SOURCE, replacing whatever is there by one
# rename, so that several targets building into one folder may make the same
# link at the same time (create_symlink removes and creates in two steps, and
# the second of two racing builds fails on the link the first one made).
set(temporary "${LINK}.${TAG}.tmp")
file(REMOVE "${temporary}")
file(CREATE_LINK "${SOURCE}" "${temporary}" SYMBOLIC)
file(RENAME "${temporary}" "${LINK}")
