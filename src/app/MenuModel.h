#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvento::app {

// One entry of a drop-down menu: a command with its caption, or a separator (command 0).
struct MenuItem {
    int command = 0;
    std::string text;

    bool isSeparator() const { return command == 0; }
    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    std::string caption;
    std::vector<MenuItem> items;
};

// The main frame's menu bar as data: the frame changes it (the advanced toggle removes and inserts
// items) and the window renders it.
class MenuModel {
public:
    // The frame's full menu, every command with its caption from the command table.
    static MenuModel frameMenu();

    const std::vector<Menu>& menus() const { return m_menus; }
    // The index of the menu whose caption is caption (mnemonic included), if any.
    std::optional<std::size_t> menuIndex(std::string_view caption) const;
    bool contains(int command) const;

    // Removes the command wherever it is; its text, or nothing when it is not in the menu.
    std::optional<std::string> remove(int command);
    // Removes the item at the position of a menu (a separator, say); false when there is none.
    bool removeAt(std::size_t menu, std::size_t position);
    // Inserts the item before the command; false when that command is not in the menu.
    bool insertBefore(int before, MenuItem item);
    // Inserts the item at the position of a menu; a position past the end appends.
    bool insertAt(std::size_t menu, std::size_t position, MenuItem item);

private:
    struct Position {
        std::size_t menu;
        std::size_t item;
    };
    std::optional<Position> find(int command) const;

    std::vector<Menu> m_menus;
};

}  // namespace orvento::app
