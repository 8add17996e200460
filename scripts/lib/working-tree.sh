# The working tree as a commit of its own, for what must be made from a
# commit (a release, a fresh clone) while the tree may have changes.
# Sourced, with `top` set to the checkout.
#
#   working_tree_commit EPOCH   prints a commit of every file git keeps or
#                               would add, as it stands, with HEAD as its
#                               parent and EPOCH as its time; the branch,
#                               the index and the tree are left as they are.
#                               Without changes it prints HEAD.
working_tree_commit() {
    local epoch=$1 index tree
    if [ -z "$(git -C "$top" status --porcelain --untracked-files=all)" ]; then
        git -C "$top" rev-parse HEAD
        return
    fi
    index=$(mktemp)
    cp "$(git -C "$top" rev-parse --path-format=absolute --git-path index)" "$index"
    GIT_INDEX_FILE=$index git -C "$top" add -A
    tree=$(GIT_INDEX_FILE=$index git -C "$top" write-tree)
    rm -f "$index"
    GIT_AUTHOR_NAME=vindkampen GIT_AUTHOR_EMAIL=vindkampen@localhost GIT_AUTHOR_DATE="@$epoch +0000" \
        GIT_COMMITTER_NAME=vindkampen GIT_COMMITTER_EMAIL=vindkampen@localhost \
        GIT_COMMITTER_DATE="@$epoch +0000" \
        git -C "$top" commit-tree -p HEAD -m "The working tree as it stands" "$tree"
}
