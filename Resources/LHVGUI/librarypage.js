// The library page: its tabs, categories, folder trees, item grids, search and item buttons,
// all built from the service's replies.
//
// Labels, folder names and ids come from file names, which anyone who can write into the
// library chooses: they go into the page as text (textContent, title, form values) only, never
// as markup.
"use strict";

(function () {
    // The page's own texts, for when the program cannot give any.
    var NOTICES = {
        noAddress: "Open this page with the Library command of the program.",
        stale: "This library page is no longer connected to the program. Close it and open the library again from the program.",
        unreachable: "The program does not answer. Open the library again from the program.",
        refused: "The program did not accept a request of this page."
    };
    var TABS = [
        { id: "library", label: "libraryTab", picture: "topTabLibraryBG" },
        { id: "search", label: "searchTab", picture: "topTabSearchBG" },
        { id: "favorites", label: "favoritesTab", picture: "topTabFavoritesBG" }
    ];
    var MIN_THUMBNAIL = 32;
    var MAX_THUMBNAIL = 256;

    var config = {};
    var categories = [];
    var canSave = {};
    var delimiter = "/";
    // Learnt from the listing of the library folder's top folders.
    var libraryRoot = "";
    var favoritesFolder = "";
    var categoryFolders = {};
    var favoriteFolders = [];
    var started = false;
    var stale = false;
    var state = { tab: "library", category: "", folder: "", thumbnailSize: 96 };
    var panes = {};
    var trees = {};
    var buttons = {};
    var search = { generation: 0, running: false, cancelling: false };
    var saveTimer = 0;

    function byId(id) {
        return document.getElementById(id);
    }

    function make(tag, className, text) {
        var element = document.createElement(tag);
        if (className)
            element.className = className;
        if (text !== undefined)
            element.textContent = text;
        return element;
    }

    function clear(element) {
        while (element.firstChild)
            element.removeChild(element.firstChild);
    }

    function childElements(node, name) {
        var found = [];
        if (!node)
            return found;
        for (var child = node.firstElementChild; child; child = child.nextElementSibling) {
            if (!name || child.nodeName === name)
                found.push(child);
        }
        return found;
    }

    function attribute(node, name) {
        return (node && node.getAttribute(name)) || "";
    }

    function label(name) {
        return config[name] || "";
    }

    function picture(name) {
        return LibraryService.assetAddress(config[name]);
    }

    function cssUrl(address) {
        return address ? "url(\"" + address + "\")" : "";
    }

    function showNotice(text) {
        var notice = byId("notice");
        notice.textContent = text;
        notice.hidden = false;
    }

    // Every call of the service goes through here: a refused secret ends the page's work, since
    // only the program can give a new one.
    async function sendOp(op, vars) {
        if (stale)
            return null;
        var answer;
        try {
            answer = await LibraryService.post(op, vars);
        } catch (error) {
            showNotice(NOTICES.unreachable);
            return null;
        }
        if (answer.status === 403) {
            stale = true;
            document.body.classList.add("stale");
            showNotice(NOTICES.stale);
            return null;
        }
        if (answer.status === 400) {
            showNotice(NOTICES.refused);
            return null;
        }
        if (answer.status === 200 && answer.root)
            byId("notice").hidden = true;
        return answer.status === 200 ? answer.root : null;
    }

    // Paths and pictures

    function parentOf(id) {
        var at = id.lastIndexOf(delimiter);
        return at > 0 ? id.substring(0, at) : "";
    }

    function isInside(id, folder) {
        return folder !== "" && id.indexOf(folder + delimiter) === 0;
    }

    function fileName(path) {
        return path.substring(path.lastIndexOf(delimiter) + 1);
    }

    // Pictures inside the library come through the service; the default thumbnails of the
    // service's picture folder are the page's own; anything else is the missing preview.
    function thumbnailAddress(path) {
        var name = fileName(path);
        if (libraryRoot && isInside(path, libraryRoot) && /\.(png|jpe?g|gif|bmp)$/i.test(name))
            return LibraryService.libraryPictureAddress(path.substring(libraryRoot.length + delimiter.length).split(delimiter));
        var pictureFolder = delimiter + "Library RSRC" + delimiter;
        if ((name === "DocumentIcon.png" || name === "AudioIcon.png") && path.endsWith(pictureFolder + name))
            return name;
        return "";
    }

    function pictureElement(address, className) {
        var image = make("img", className);
        image.alt = "";
        image.draggable = false;
        var missing = picture("missingPreviewImage");
        image.addEventListener("error", function fallBack() {
            image.removeEventListener("error", fallBack);
            if (missing)
                image.src = missing;
        });
        if (address || missing)
            image.src = address || missing;
        return image;
    }

    // Folder trees

    function Tree(container, onOpen) {
        this.container = container;
        this.onOpen = onOpen;
        this.root = null;
        this.selected = null;
    }

    Tree.prototype.folderNodes = function (folders) {
        return folders.map(function (folder) {
            return { id: attribute(folder, "id"), label: attribute(folder, "label"), children: null, expanded: false };
        });
    };

    Tree.prototype.setRoot = function (id, text, folders) {
        this.root = { id: id, label: text, children: this.folderNodes(folders), expanded: true };
        this.selected = null;
        this.render();
    };

    Tree.prototype.find = function (id, node) {
        node = node || this.root;
        if (!node)
            return null;
        if (node.id === id)
            return node;
        var children = node.children || [];
        for (var i = 0; i < children.length; ++i) {
            var found = this.find(id, children[i]);
            if (found)
                return found;
        }
        return null;
    };

    Tree.prototype.setChildren = function (id, folders) {
        var node = this.find(id);
        if (!node)
            return;
        node.children = this.folderNodes(folders);
        node.expanded = true;
        this.render();
    };

    Tree.prototype.select = function (id) {
        this.selected = id;
        this.render();
    };

    Tree.prototype.render = function () {
        clear(this.container);
        if (this.root) {
            var list = make("ul", "tree-level");
            this.renderNode(this.root, list, 0);
            this.container.appendChild(list);
        }
    };

    Tree.prototype.renderNode = function (node, list, depth) {
        var tree = this;
        var item = make("li", "tree-node");
        var row = make("div", "tree-row" + (depth % 2 ? " odd" : " even") + (node.id === tree.selected ? " selected" : ""));
        row.style.paddingLeft = (4 + depth * 14) + "px";
        row.tabIndex = 0;
        row.title = node.id;
        var toggle = make("span", "toggle", node.children && node.children.length === 0 ? "" : node.expanded ? "\u25BE" : "\u25B8");
        toggle.addEventListener("click", function (event) {
            event.stopPropagation();
            if (node.children && node.expanded) {
                node.expanded = false;
                tree.render();
            } else if (node.children) {
                node.expanded = true;
                tree.render();
            } else if (node.id) {
                tree.onOpen(node.id);
            }
        });
        row.appendChild(toggle);
        row.appendChild(pictureElement(picture("defaultFolderImage"), "tree-icon"));
        row.appendChild(make("span", "tree-label", node.label));
        function open() {
            if (node.id)
                tree.onOpen(node.id);
        }
        row.addEventListener("click", open);
        row.addEventListener("keydown", function (event) {
            if (event.key === "Enter")
                open();
        });
        item.appendChild(row);
        if (node.expanded && node.children && node.children.length) {
            var children = make("ul", "tree-level");
            node.children.forEach(function (child) {
                tree.renderNode(child, children, depth + 1);
            });
            item.appendChild(children);
        }
        list.appendChild(item);
    };

    // Item grids

    function makePane(gridId) {
        return { grid: byId(gridId), folder: "", entries: [], selected: null, abilities: {}, ticket: 0 };
    }

    function entryOf(node) {
        if (node.nodeName === "Folder")
            return { kind: "folder", id: attribute(node, "id"), label: attribute(node, "label") };
        if (!node.hasAttribute("id"))
            return { kind: "empty", id: "", label: attribute(node, "label") || label("emptyItemLabel") };
        return { kind: "item", id: attribute(node, "id"), label: attribute(node, "label"),
                 thumbnail: thumbnailAddress(attribute(node, "thumbnail")) };
    }

    function clearPane(pane) {
        clear(pane.grid);
        pane.entries = [];
        pane.selected = null;
        pane.abilities = {};
    }

    // Folders first, as the tree shows them, then the items.
    function showEntries(pane, root) {
        childElements(root, "Folder").concat(childElements(root, "Item")).forEach(function (node) {
            addTile(pane, entryOf(node));
        });
    }

    function addTile(pane, entry) {
        var tile = make("div", "tile " + entry.kind);
        if (entry.kind !== "empty") {
            tile.tabIndex = 0;
            tile.title = entry.id;
            var address = entry.kind === "folder" ? picture("folderIconLarge") : entry.thumbnail;
            var frame = make("div", "thumb-frame");
            frame.appendChild(pictureElement(address, "thumb"));
            tile.appendChild(frame);
            tile.addEventListener("click", function () {
                selectTile(pane, entry);
            });
            tile.addEventListener("dblclick", function () {
                openEntry(pane, entry);
            });
            tile.addEventListener("keydown", function (event) {
                if (event.key === "Enter") {
                    openEntry(pane, entry);
                } else if (event.key === "Delete") {
                    selectTile(pane, entry);
                    deleteItem();
                }
            });
        }
        tile.appendChild(make("div", "caption", entry.label));
        entry.tile = tile;
        pane.grid.appendChild(tile);
        pane.entries.push(entry);
    }

    // Asking for the item's abilities also starts the preview of a sound in the program.
    async function selectTile(pane, entry) {
        if (pane.selected === entry)
            return;
        if (pane.selected)
            pane.selected.tile.classList.remove("selected");
        pane.selected = entry;
        pane.abilities = {};
        entry.tile.classList.add("selected");
        updateButtons();
        if (entry.kind !== "item")
            return;
        var id = entry.id;
        var root = await sendOp("queryItemOps", { id: id });
        if (root && pane.selected === entry) {
            pane.abilities = {
                canAdd: attribute(root, "canAdd"),
                canDelete: attribute(root, "canDelete"),
                canFavorite: attribute(root, "canFavorite")
            };
            updateButtons();
        }
    }

    // An item goes to the program; a folder opens in its tab, a found one in the library tab.
    function openEntry(pane, entry) {
        if (entry.kind === "item") {
            var id = entry.id;
            sendOp("doubleClickItem", { id: id });
        } else if (entry.kind === "folder") {
            var paneName = pane === panes.favorites ? "favorites" : "library";
            if (pane === panes.search)
                showTab("library");
            openFolder(paneName, entry.id, false);
        }
    }

    // Lists a folder into the tab's grid and its sub-folders into the tab's tree.
    async function openFolder(paneName, id, refresh) {
        var pane = panes[paneName];
        var ticket = ++pane.ticket;
        var root = refresh ? await sendOp("refreshItem", { id: id }) : await sendOp("scanFolder", { id: id });
        if (!root || ticket !== pane.ticket)
            return;
        pane.folder = id;
        clearPane(pane);
        showEntries(pane, root);
        trees[paneName].setChildren(id, childElements(root, "Folder"));
        trees[paneName].select(id);
        if (paneName === "library") {
            state.folder = id;
            saveStateSoon();
        }
        updateButtons();
    }

    // Tabs, categories and the library tree

    function showTab(id) {
        state.tab = id;
        TABS.forEach(function (tab) {
            byId("page-" + tab.id).hidden = tab.id !== id;
            byId("tab-" + tab.id).classList.toggle("selected", tab.id === id);
        });
        closeFavoriteMenu();
        updateButtons();
        saveStateSoon();
    }

    function categoryById(id) {
        for (var i = 0; i < categories.length; ++i) {
            if (categories[i].id === id)
                return categories[i];
        }
        return null;
    }

    async function selectCategory(id, folder) {
        var category = categoryById(id);
        if (!category)
            return;
        state.category = id;
        categories.forEach(function (other) {
            var selected = other.id === id;
            other.row.classList.toggle("selected", selected);
            other.image.src = (selected ? other.iconSel : other.icon) || picture("missingPreviewImage");
        });
        var pane = panes.library;
        pane.folder = "";
        ++pane.ticket;
        clearPane(pane);
        var root = await sendOp("scanCategory", { id: id });
        if (!root || state.category !== id)
            return;
        var categoryFolder = categoryFolders[id] || "";
        trees.library.setRoot(categoryFolder, category.label, childElements(root, "Folder"));
        var start = folder && (folder === categoryFolder || isInside(folder, categoryFolder)) ? folder : categoryFolder;
        if (start)
            await openFolder("library", start, false);
        saveStateSoon();
        updateButtons();
    }

    async function loadFavoriteFolders() {
        var root = await sendOp("scanCategory", { id: "Collections" });
        if (root)
            favoriteFolders = childElements(root, "Folder");
        return root;
    }

    async function showFavorites() {
        var root = await loadFavoriteFolders();
        if (!root)
            return;
        trees.favorites.setRoot(favoritesFolder, label("favoritesTab"), favoriteFolders);
        var folder = panes.favorites.folder || favoritesFolder;
        if (folder)
            await openFolder("favorites", folder, false);
    }

    // The item buttons

    function enable(id, on) {
        buttons[id].disabled = !on;
    }

    function updateButtons() {
        var pane = panes[state.tab];
        if (!pane)
            return;
        var item = selectedItem();
        var abilities = pane.abilities;
        var browsing = state.tab !== "search" && pane.folder !== "";
        var top = state.tab === "library" ? categoryFolders[state.category] || "" : favoritesFolder;
        enable("add", item && abilities.canAdd !== "false");
        enable("delete", item && abilities.canDelete !== "false");
        enable("favorite", item && abilities.canFavorite !== "false" && config.useFavorites === "true");
        enable("save", state.tab === "library" && browsing && canSave[state.category] === true);
        enable("addFolder", browsing);
        enable("up", browsing && isInside(pane.folder, top));
        enable("refresh", browsing);
        var category = state.tab === "library" ? categoryById(state.category) : null;
        Object.keys(buttons).forEach(function (name) {
            var button = buttons[name];
            button.title = (category && category.tips[button.dataset.tip]) || label(button.dataset.tip);
        });
    }

    function selectedItem() {
        var pane = panes[state.tab];
        return pane && pane.selected && pane.selected.kind === "item" ? pane.selected : null;
    }

    async function addItem() {
        var item = selectedItem();
        if (!item)
            return;
        var id = item.id;
        await sendOp("addItem", { id: id });
    }

    async function deleteItem() {
        var item = selectedItem();
        if (!item)
            return;
        var pane = panes[state.tab];
        var id = item.id;
        var root = await sendOp("delItem", { id: id });
        if (!root || root.nodeName !== "OK")
            return;
        if (pane.folder) {
            await openFolder(state.tab, pane.folder, true);
        } else {
            item.tile.remove();
            pane.entries = pane.entries.filter(function (entry) { return entry !== item; });
            if (pane.selected === item)
                pane.selected = null;
        }
        updateButtons();
    }

    async function saveItem() {
        var folderId = panes.library.folder;
        if (state.tab !== "library" || !folderId)
            return;
        var root = await sendOp("saveItem", { folderId: folderId });
        if (root && root.hasAttribute("id"))
            await openFolder("library", folderId, true);
    }

    async function addFolder() {
        var paneName = state.tab;
        var folderId = panes[paneName].folder;
        if (paneName === "search" || !folderId)
            return;
        var root = await sendOp("addFolderClick", { folderId: folderId });
        if (!root || childElements(root, "Folder").length === 0)
            return;
        await openFolder(paneName, folderId, true);
        if (paneName === "favorites")
            await loadFavoriteFolders();
    }

    function goUp() {
        var pane = panes[state.tab];
        if (pane.folder)
            openFolder(state.tab, parentOf(pane.folder), false);
    }

    function refresh() {
        var pane = panes[state.tab];
        if (pane.folder)
            openFolder(state.tab, pane.folder, true);
    }

    function closeFavoriteMenu() {
        byId("favorite-menu").hidden = true;
    }

    // The favourites' top folder, each of its folders, and a new folder made there.
    function openFavoriteMenu() {
        var menu = byId("favorite-menu");
        if (!menu.hidden) {
            closeFavoriteMenu();
            return;
        }
        clear(menu);
        var targets = [{ label: label("favoritesTab"), folderId: "", newFolder: false }];
        favoriteFolders.forEach(function (folder) {
            targets.push({ label: attribute(folder, "label"), folderId: attribute(folder, "id"), newFolder: false });
        });
        targets.push({ label: label("newFavoritesFolderLabel"), folderId: "", newFolder: true });
        targets.forEach(function (target) {
            var entry = make("button", "menu-entry", target.label);
            entry.type = "button";
            entry.addEventListener("click", function () {
                closeFavoriteMenu();
                addToFavorites(target);
            });
            menu.appendChild(entry);
        });
        var anchor = buttons.favorite.getBoundingClientRect();
        menu.style.left = anchor.left + "px";
        menu.style.top = anchor.bottom + "px";
        menu.hidden = false;
        menu.firstChild.focus();
    }

    async function addToFavorites(target) {
        var item = selectedItem();
        if (!item)
            return;
        var folderId = target.folderId;
        var selectedItemId = item.id;
        var makeNewFolder = target.newFolder ? "true" : "false";
        var root = await sendOp("addToFavorites", { folderId: folderId, selectedItemId: selectedItemId, makeNewFolder: makeNewFolder });
        if (!root || childElements(root).length === 0)
            return;
        await loadFavoriteFolders();
        if (panes.favorites.folder) {
            trees.favorites.setRoot(favoritesFolder, label("favoritesTab"), favoriteFolders);
            await openFolder("favorites", panes.favorites.folder, true);
        }
    }

    // Search

    function updateSearchButtons() {
        byId("search-button").disabled = search.running;
        var cancel = byId("cancel-search");
        cancel.disabled = !search.running || search.cancelling;
        cancel.textContent = search.cancelling ? label("cancellingSearchButtonLabel") : label("cancelSearchButtonLabel");
    }

    // One step per folder: the page asks again while the service says there is more.
    async function runSearch() {
        var key = byId("search-key").value;
        var chosen = [];
        if (!byId("search-all").checked) {
            categories.forEach(function (category) {
                if (category.check.checked)
                    chosen.push(category.id);
            });
        }
        var categoryIds = chosen.join(",");
        var generation = ++search.generation;
        var pane = panes.search;
        search.running = true;
        search.cancelling = false;
        updateSearchButtons();
        clearPane(pane);
        updateButtons();
        var root = await sendOp("search", { key: key, categoryIds: categoryIds });
        while (root && generation === search.generation) {
            showEntries(pane, root);
            if (attribute(root, "more") !== "true" || search.cancelling)
                break;
            root = await sendOp("continueSearch");
        }
        if (generation !== search.generation)
            return;
        if (pane.entries.length === 0)
            addTile(pane, { kind: "empty", id: "", label: label("emptyItemLabel") });
        search.running = false;
        search.cancelling = false;
        updateSearchButtons();
    }

    async function cancelSearch() {
        if (!search.running || search.cancelling)
            return;
        search.cancelling = true;
        updateSearchButtons();
        await sendOp("cancelSearch");
    }

    // State kept by the program

    function saveStateSoon() {
        if (!started)
            return;
        window.clearTimeout(saveTimer);
        saveTimer = window.setTimeout(saveState, 400);
    }

    async function saveState() {
        var stored = document.implementation.createDocument(null, "LibraryState", null);
        var root = stored.documentElement;
        root.setAttribute("tab", state.tab);
        root.setAttribute("category", state.category);
        root.setAttribute("folder", state.folder);
        root.setAttribute("thumbnailSize", String(state.thumbnailSize));
        var xml = new XMLSerializer().serializeToString(stored);
        await sendOp("saveState", { xml: xml });
    }

    function readState(reply) {
        var stored = childElements(reply, "LibraryState")[0];
        if (!stored)
            return;
        var tab = attribute(stored, "tab");
        if (TABS.some(function (known) { return known.id === tab; }) && !byId("tab-" + tab).hidden)
            state.tab = tab;
        if (categoryById(attribute(stored, "category")))
            state.category = attribute(stored, "category");
        state.folder = attribute(stored, "folder");
        var size = parseInt(attribute(stored, "thumbnailSize"), 10);
        if (size >= MIN_THUMBNAIL && size <= MAX_THUMBNAIL)
            state.thumbnailSize = size;
    }

    function applyThumbnailSize() {
        document.documentElement.style.setProperty("--thumbnailSize", state.thumbnailSize + "px");
        byId("thumbnail-size").value = String(state.thumbnailSize);
    }

    // Building the page from the configuration and the categories

    function readConfig(root) {
        childElements(root, "Param").forEach(function (param) {
            config[attribute(param, "name")] = attribute(param, "value");
        });
        delimiter = config.idDelimiter || "/";
        Object.keys(config).forEach(function (name) {
            if (/^[a-z][A-Za-z]*Color$/.test(name) && /^#[0-9a-fA-F]{6}$/.test(config[name]))
                document.documentElement.style.setProperty("--" + name, config[name]);
        });
    }

    function buildTabs() {
        TABS.forEach(function (tab) {
            var button = byId("tab-" + tab.id);
            button.textContent = label(tab.label);
            button.style.backgroundImage = cssUrl(picture(tab.picture));
            button.addEventListener("click", function () {
                showTab(tab.id);
                if (tab.id === "favorites")
                    showFavorites();
            });
        });
        byId("tab-search").hidden = config.useSearch !== "true";
        byId("tab-favorites").hidden = config.useFavorites !== "true";
        byId("tab-tail").style.backgroundImage = cssUrl(picture("topTabTailBG"));
    }

    function buildToolbar() {
        var toolbar = byId("item-buttons");
        [
            { id: "add", picture: "addButtonImage", tip: "addButtonTip", action: addItem },
            { id: "delete", picture: "deleteButtonImage", tip: "deleteButtonTip", action: deleteItem },
            { id: "favorite", picture: "favoriteButtonImage", tip: "favoriteButtonTip", action: openFavoriteMenu },
            { id: "save", picture: "saveButtonImage", tip: "saveButtonTip", action: saveItem },
            { id: "addFolder", picture: "addFolderButtonImage", tip: "addFolderButtonTip", action: addFolder },
            { id: "up", picture: "upButtonImage", tip: "", action: goUp },
            { id: "refresh", picture: "refreshButtonImage", tip: "refreshLabel", action: refresh }
        ].forEach(function (spec) {
            var button = make("button", "tool");
            button.type = "button";
            button.dataset.tip = spec.tip;
            button.appendChild(pictureElement(picture(spec.picture), "tool-icon"));
            if (spec.id === "favorite")
                button.appendChild(pictureElement(picture("itemMenuPopImage"), "pop-icon"));
            button.addEventListener("click", function (event) {
                event.stopPropagation();
                spec.action();
            });
            buttons[spec.id] = button;
            toolbar.appendChild(button);
        });
        document.addEventListener("click", closeFavoriteMenu);
        document.addEventListener("keydown", function (event) {
            if (event.key === "Escape")
                closeFavoriteMenu();
        });
    }

    function buildOptions() {
        var toggle = byId("options-toggle");
        toggle.title = label("viewOptionsTip");
        toggle.appendChild(pictureElement(picture("optionsDrawerImage"), "tool-icon"));
        toggle.addEventListener("click", function () {
            byId("options-panel").hidden = !byId("options-panel").hidden;
        });
        byId("thumbnail-size-label").textContent = label("itemThumbnailSizeLabel");
        var size = byId("thumbnail-size");
        size.min = String(MIN_THUMBNAIL);
        size.max = String(MAX_THUMBNAIL);
        size.addEventListener("input", function () {
            state.thumbnailSize = Number(size.value);
            applyThumbnailSize();
            saveStateSoon();
        });
    }

    function buildSearchForm() {
        byId("search-key-label").textContent = label("searchTextLabel");
        byId("search-in").textContent = label("searchAllPrefix");
        byId("search-all-label").textContent = label("searchAllLabel");
        byId("search-category-label").textContent = label("searchCategoryLabel");
        byId("search-button").textContent = label("searchButtonLabel");
        byId("search-button").addEventListener("click", runSearch);
        byId("cancel-search").addEventListener("click", cancelSearch);
        byId("search-key").addEventListener("keydown", function (event) {
            if (event.key === "Enter" && !search.running)
                runSearch();
        });
        var all = byId("search-all");
        all.addEventListener("change", function () {
            categories.forEach(function (category) {
                category.check.disabled = all.checked;
            });
        });
        updateSearchButtons();
    }

    function readCategories(root) {
        var list = byId("categories");
        var choices = byId("search-categories");
        childElements(root, "Category").forEach(function (node) {
            var category = {
                id: attribute(node, "id"),
                label: attribute(node, "label"),
                icon: LibraryService.assetAddress(attribute(node, "icon")),
                iconSel: LibraryService.assetAddress(attribute(node, "iconSel")),
                tips: {
                    addButtonTip: attribute(node, "addButtonTip"),
                    addFolderButtonTip: attribute(node, "addFolderButtonTip"),
                    saveButtonTip: attribute(node, "saveButtonTip"),
                    deleteButtonTip: attribute(node, "deleteButtonTip"),
                    favoriteButtonTip: attribute(node, "favoriteButtonTip")
                }
            };
            category.row = make("li", "category");
            category.row.tabIndex = 0;
            category.image = pictureElement(category.icon, "category-icon");
            category.row.appendChild(category.image);
            category.row.appendChild(make("span", "category-label", category.label));
            category.row.addEventListener("click", function () {
                selectCategory(category.id, "");
            });
            category.row.addEventListener("keydown", function (event) {
                if (event.key === "Enter")
                    selectCategory(category.id, "");
            });
            list.appendChild(category.row);

            var choice = make("label", "category-choice");
            category.check = make("input");
            category.check.type = "checkbox";
            category.check.disabled = true;
            choice.appendChild(category.check);
            choice.appendChild(pictureElement(category.icon, "choice-icon"));
            choice.appendChild(make("span", "", category.label));
            choices.appendChild(choice);
            categories.push(category);
        });
    }

    function readPoll(root) {
        childElements(root, "Category").forEach(function (node) {
            canSave[attribute(node, "id")] = attribute(node, "canSave") === "true";
        });
    }

    // The favourites folder and the category folders are found among the library folder's top
    // folders, whose listing the favourites' first scan makes sure is not empty.
    async function learnLibraryFolders() {
        await loadFavoriteFolders();
        var top = await sendOp("scanCategory", { id: "" });
        childElements(top, "Folder").forEach(function (folder) {
            var id = attribute(folder, "id");
            var name = attribute(folder, "label");
            if (name === "Favorites") {
                favoritesFolder = id;
                libraryRoot = parentOf(id);
            }
            categories.forEach(function (category) {
                if (category.id.toLowerCase() === name.toLowerCase())
                    categoryFolders[category.id] = id;
            });
        });
    }

    async function start() {
        if (!LibraryService.start()) {
            showNotice(NOTICES.noAddress);
            return;
        }
        var configuration = await sendOp("appConfig");
        if (!configuration)
            return;
        readConfig(configuration);
        panes.library = makePane("library-grid");
        panes.search = makePane("search-grid");
        panes.favorites = makePane("favorites-grid");
        trees.library = new Tree(byId("library-tree"), function (id) { openFolder("library", id, false); });
        trees.favorites = new Tree(byId("favorites-tree"), function (id) { openFolder("favorites", id, false); });
        buildTabs();
        buildToolbar();
        buildOptions();
        buildSearchForm();
        readCategories(await sendOp("categories"));
        readPoll(await sendOp("poll"));
        readState(await sendOp("getState"));
        await learnLibraryFolders();
        applyThumbnailSize();
        showTab(state.tab);
        if (state.tab === "favorites")
            await showFavorites();
        if (categories.length)
            await selectCategory(state.category || categories[0].id, state.folder);
        started = true;
    }

    document.addEventListener("DOMContentLoaded", start);
})();
