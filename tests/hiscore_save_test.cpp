// Saving the hiscore file where players really keep it: their own
// directory, a directory the players of a group share (sticky or not), a
// file with two names or reached through a link, a file or directory they
// may not write, a process whose effective ids differ from its real ones.
// Each setting is made in a fresh directory by the test, the save runs in a
// child with the player's identity, and afterwards the file must hold the
// new bytes (or the old ones, when the save must fail) and still be the file
// it was: the same owner, group, mode and number of names. Which way the
// save went is checked too: a new file renamed into place only where it is
// the same file to everyone, the file rewritten where it stands otherwise.
//
// Settings with more than one user need the superuser to make them (the
// child then takes the player's ids with setresuid and setresgid); as anyone
// else those are skipped.
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "screens/hiscore_file.h"
#include "screens/screens.h"
#include "support/child_process.h"
#include "support/param_names.h"
#include "support/temp_dir.h"

namespace vk {
namespace {

namespace fs = std::filesystem;

const std::string kOld = formatHiscore(3, "A longer name than the new one");
const std::string kNew = formatHiscore(12, "Eva");

// The people in these settings. As the superuser they are made-up ids no
// one else uses; as anyone else only `me` exists, the user running the test.
enum class Who { Me, Other, Third, Root };
enum class Group { Mine, Shared, Foreign, Root };

struct Ids {
    bool root = ::geteuid() == 0;
    uid_t uid(Who who) const {
        switch (who) {
            case Who::Me: return root ? 40002 : ::getuid();
            case Who::Other: return 40001;
            case Who::Third: return 40003;
            case Who::Root: return 0;
        }
        return 0;
    }
    gid_t gid(Group group) const {
        switch (group) {
            case Group::Mine: return root ? 40002 : ::getgid();
            case Group::Shared: return 40100;
            case Group::Foreign: return 40200;
            case Group::Root: return 0;
        }
        return 0;
    }
};

// A player as the save sees one: the real and effective user and group,
// and the further groups.
struct Player {
    Who realUser;
    Who user;
    Group realGroup;
    Group group;
    std::vector<Group> groups;
    // The superuser without the right to remove or rename another's file
    // in a sticky directory, but with the right to give a file away.
    bool withoutFileOwnerRight = false;
};

// Drops CAP_FOWNER from the process's capabilities.
bool dropFileOwnerRight() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_FOWNER);
    data[0].permitted &= ~(1u << CAP_FOWNER);
    data[0].inheritable &= ~(1u << CAP_FOWNER);
    return ::syscall(SYS_capset, &header, data) == 0;
}

Player player(Who who, Group group, std::vector<Group> groups = {}) { return {who, who, group, group, groups}; }

// Becomes the player, in the child; false when the system refuses.
bool become(const Player& p, const Ids& ids) {
    if (!ids.root) return true;  // then the player is `me` already
    std::vector<gid_t> groups;
    for (const Group g : p.groups) groups.push_back(ids.gid(g));
    return ::setgroups(groups.size(), groups.data()) == 0 &&
           ::setresgid(ids.gid(p.realGroup), ids.gid(p.group), ids.gid(p.group)) == 0 &&
           ::setresuid(ids.uid(p.realUser), ids.uid(p.user), ids.uid(p.user)) == 0 &&
           (!p.withoutFileOwnerRight || dropFileOwnerRight());
}

// The place of one setting: the directory, the file (or a link to it) and
// what they are made of.
struct Place {
    fs::path dir;
    fs::path file;  // "vind.hi", what the save is given
    const Ids& ids;

    void own(const fs::path& p, Who who, Group group, mode_t mode) const {
        if (ids.root) {
            EXPECT_EQ(::lchown(p.c_str(), ids.uid(who), ids.gid(group)), 0) << std::strerror(errno);
        }
        EXPECT_EQ(::chmod(p.c_str(), mode), 0) << std::strerror(errno);
    }
    void directory(Who who, Group group, mode_t mode) const { own(dir, who, group, mode); }
    void oldFile(Who who, Group group, mode_t mode) const {
        test::writeFile(file, kOld);
        own(file, who, group, mode);
    }
};

struct Setting {
    const char* name;
    bool needsOthers;  // more than one user: made only by the superuser
    std::function<void(const Place&)> arrange;
    std::vector<Player> savers;  // one after the other
    const char* outcome;         // of each save: "replaced", "rewritten" or the failure's message
    Who owner;
    Group group;
    mode_t mode;
    nlink_t links;
    bool saved;  // the new bytes, or the old ones
    // Anything more the setting must keep; empty when it did.
    std::function<std::string(const Place&)> kept = [](const Place&) { return std::string(); };
};

void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }

std::string wayOf(const hiscore_file::Saved& saved) {
    if (saved.error != 0) return std::strerror(saved.error);
    return saved.way == hiscore_file::SaveWay::Replaced ? "replaced" : "rewritten";
}

// An access list on the file that also lets `Other` write it, in the
// system's stored form: a version, then (tag, permissions, id) entries.
bool giveOtherAnAccessList(const fs::path& file, const Ids& ids) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2;
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, ids.uid(Who::Other)}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    std::string value(reinterpret_cast<const char*>(&version), sizeof version);
    value.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return ::setxattr(file.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

class HiscoreSave : public ::testing::TestWithParam<Setting> {};

TEST_P(HiscoreSave, KeepsTheFileWhatItWas) {
    const Setting& s = GetParam();
    const Ids ids;
    if (s.needsOthers && !ids.root)
        GTEST_SKIP() << "only the superuser can make a setting with several users; run as root (as CI does)";
    test::TempDir top;
    // Everyone may pass through to the setting's own directory.
    fs::permissions(top.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const Place place{top.path() / "place", top.path() / "place" / "vind.hi", ids};
    fs::create_directory(place.dir);
    s.arrange(place);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;

    for (std::size_t i = 0; i < s.savers.size(); ++i) {
        SCOPED_TRACE("save " + std::to_string(i + 1));
        const std::string way = test::inChild([&]() -> std::string {
            ::umask(022);
            if (!become(s.savers[i], ids)) return std::string("<cannot become the player: ") + std::strerror(errno) + ">";
            return wayOf(hiscore_file::save(place.file, kNew));
        });
        EXPECT_EQ(way, s.outcome);
    }

    struct stat st {};
    ASSERT_EQ(::stat(place.file.c_str(), &st), 0) << std::strerror(errno);
    EXPECT_EQ(test::readFile(place.file), s.saved ? kNew : kOld);
    EXPECT_EQ(st.st_uid, ids.uid(s.owner)) << "the file's owner";
    EXPECT_EQ(st.st_gid, ids.gid(s.group)) << "the file's group";
    EXPECT_EQ(st.st_mode & 07777, s.mode) << "the file's mode, octal " << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_nlink, s.links) << "the file's names";
    EXPECT_EQ(s.kept(place), "");
    for (const auto& entry : fs::directory_iterator(place.dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "a temporary file is left: " << entry.path().filename();
}

const auto kOwnDirectory = [](const Place& p) { p.directory(Who::Me, Group::Mine, 0755); };

INSTANTIATE_TEST_SUITE_P(
    , HiscoreSave,
    ::testing::Values(
        Setting{"own_file",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0640);
                },
                {player(Who::Me, Group::Mine)},
                "replaced", Who::Me, Group::Mine, 0640, 1, true},
        Setting{"missing_file",
                false,
                kOwnDirectory,
                {player(Who::Me, Group::Mine)},
                "replaced", Who::Me, Group::Mine, 0644, 1, true},
        // A directory the group shares, where no one may remove or rename
        // another's file; the file, another player's, is the group's to write.
        Setting{"sticky_shared_directory",
                true,
                [](const Place& p) {
                    p.directory(Who::Root, Group::Shared, 01775);
                    p.oldFile(Who::Other, Group::Shared, 0664);
                },
                {player(Who::Me, Group::Mine, {Group::Mine, Group::Shared})},
                "rewritten", Who::Other, Group::Shared, 0664, 1, true},
        // A new file could be made the same as the old one here, but the
        // sticky directory does not let it take the other player's file's
        // place.
        Setting{"sticky_directory_refuses_the_rename",
                true,
                [](const Place& p) {
                    p.directory(Who::Other, Group::Shared, 01777);
                    p.oldFile(Who::Me, Group::Mine, 0644);
                },
                {Player{Who::Root, Who::Root, Group::Root, Group::Root, {}, true}},
                "rewritten", Who::Me, Group::Mine, 0644, 1, true},
        // Two players of a group save one after the other; the second may
        // still write the file the first one saved.
        Setting{"group_directory_two_players",
                true,
                [](const Place& p) {
                    p.directory(Who::Root, Group::Shared, 0775);
                    p.oldFile(Who::Other, Group::Shared, 0664);
                },
                {player(Who::Me, Group::Mine, {Group::Mine, Group::Shared}), player(Who::Third, Group::Foreign, {Group::Shared}),
                 player(Who::Me, Group::Mine, {Group::Mine, Group::Shared})},
                "rewritten", Who::Other, Group::Shared, 0664, 1, true},
        Setting{"set_group_directory_two_players",
                true,
                [](const Place& p) {
                    p.directory(Who::Root, Group::Shared, 02775);
                    p.oldFile(Who::Other, Group::Shared, 0664);
                },
                {player(Who::Me, Group::Mine, {Group::Mine, Group::Shared}), player(Who::Third, Group::Foreign, {Group::Shared})},
                "rewritten", Who::Other, Group::Shared, 0664, 1, true},
        Setting{"two_hard_links",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0644);
                    fs::create_hard_link(p.file, p.dir / "backup.hi");
                },
                {player(Who::Me, Group::Mine)},
                "rewritten", Who::Me, Group::Mine, 0644, 2, true,
                [](const Place& p) {
                    return test::readFile(p.dir / "backup.hi") == kNew ? "" : "the other name keeps the old bytes";
                }},
        Setting{"symbolic_link",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    test::writeFile(p.dir / "scores.txt", kOld);
                    p.own(p.dir / "scores.txt", Who::Me, Group::Mine, 0600);
                    fs::create_symlink("scores.txt", p.file);
                },
                {player(Who::Me, Group::Mine)},
                "replaced", Who::Me, Group::Mine, 0600, 1, true,
                [](const Place& p) { return fs::is_symlink(p.file) ? "" : "vind.hi is no longer a link"; }},
        Setting{"read_only_file",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0444);
                },
                {player(Who::Me, Group::Mine)},
                "Permission denied", Who::Me, Group::Mine, 0444, 1, false},
        // Even the superuser leaves a file with no write permission alone.
        Setting{"read_only_file_and_the_superuser",
                true,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0444);
                },
                {player(Who::Root, Group::Root)},
                "Permission denied", Who::Me, Group::Mine, 0444, 1, false},
        Setting{"read_only_directory_writable_file",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0644);
                    p.directory(Who::Me, Group::Mine, 0555);
                },
                {player(Who::Me, Group::Mine)},
                "rewritten", Who::Me, Group::Mine, 0644, 1, true},
        // Only the effective group may write the file; the real one may not.
        Setting{"effective_group_differs",
                true,
                [](const Place& p) {
                    p.directory(Who::Root, Group::Shared, 0775);
                    p.oldFile(Who::Other, Group::Shared, 0664);
                },
                {Player{Who::Me, Who::Me, Group::Mine, Group::Shared, {}}},
                "rewritten", Who::Other, Group::Shared, 0664, 1, true},
        // The program runs as the file's owner on behalf of another user.
        Setting{"effective_user_differs",
                true,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0644);
                },
                {Player{Who::Third, Who::Me, Group::Mine, Group::Mine, {}}},
                "replaced", Who::Me, Group::Mine, 0644, 1, true},
        Setting{"the_superuser_saves_a_players_file",
                true,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0640);
                },
                {player(Who::Root, Group::Root)},
                "replaced", Who::Me, Group::Mine, 0640, 1, true},
        // A file another player may write through its access list: a new
        // file would not have the list.
        Setting{"access_list",
                false,
                [](const Place& p) {
                    kOwnDirectory(p);
                    p.oldFile(Who::Me, Group::Mine, 0644);
                    if (!giveOtherAnAccessList(p.file, p.ids))
                        GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
                },
                {player(Who::Me, Group::Mine)},
                "rewritten", Who::Me, Group::Mine, 0664, 1, true,
                [](const Place& p) {
                    return ::getxattr(p.file.c_str(), "system.posix_acl_access", nullptr, 0) > 0 ? "" : "the access list is gone";
                }}),
    test::ByName());

}  // namespace
}  // namespace vk
