// The library page's link to the program: the port and secret it was opened with, the one way
// it calls the program's library service, and the addresses of pictures.
"use strict";

var LibraryService = (function () {
    var TOKEN_KEY = "libraryToken";
    var port = "";
    var token = "";
    var origin = "";

    // The port comes from the query ("myport"), the secret from the fragment ("#token="). The
    // secret is kept in this tab's session storage, so that reloading works, and taken out of
    // the address bar, so that it does not stay in the history or get copied with the address.
    function start() {
        var query = new URLSearchParams(window.location.search);
        var given = query.get("myport") || "";
        if (!/^[0-9]{1,5}$/.test(given) || Number(given) < 1 || Number(given) > 65535)
            return false;
        port = String(Number(given));
        origin = "http://127.0.0.1:" + port;
        var hash = window.location.hash;
        if (hash.indexOf("#token=") === 0) {
            try {
                token = decodeURIComponent(hash.substring("#token=".length));
            } catch (error) {
                token = "";
            }
            try {
                window.sessionStorage.setItem(TOKEN_KEY, token);
            } catch (error) {
                // Without storage a reload needs the program to open the page again.
            }
            window.history.replaceState(null, "", window.location.pathname + window.location.search);
        } else {
            try {
                token = window.sessionStorage.getItem(TOKEN_KEY) || "";
            } catch (error) {
                token = "";
            }
        }
        return /^[0-9A-Za-z]+$/.test(token);
    }

    // An answer: the HTTP status and the root element of the XML reply (null when the reply held
    // none). A failed connection rejects.
    async function post(op, vars) {
        var form = new URLSearchParams();
        form.append("op", op);
        form.append("token", token);
        if (vars) {
            Object.keys(vars).forEach(function (name) {
                form.append(name, vars[name] === undefined || vars[name] === null ? "" : String(vars[name]));
            });
        }
        var response = await window.fetch(origin + "/apps/hvl/api.py", {
            method: "POST",
            body: form,
            cache: "no-store",
            credentials: "omit",
            redirect: "error",
            referrerPolicy: "no-referrer"
        });
        var text = await response.text();
        var root = null;
        if (response.status === 200 && text) {
            var document = new DOMParser().parseFromString(text, "application/xml");
            if (document.documentElement && document.getElementsByTagName("parsererror").length === 0)
                root = document.documentElement;
        }
        return { status: response.status, root: root };
    }

    // An interface picture's address as the configuration gives it, only when it is one of the
    // service's own; empty otherwise.
    function assetAddress(address) {
        var prefix = origin + "/assets/";
        if (typeof address !== "string" || address.indexOf(prefix) !== 0)
            return "";
        return /^[A-Za-z0-9_]+\.png$/.test(address.substring(prefix.length)) ? address : "";
    }

    // A picture file of the library, through the service's thumbnail handler. relativeParts: the
    // path's components below the library folder.
    function libraryPictureAddress(relativeParts) {
        return origin + "/" + relativeParts.map(encodeURIComponent).join("/") + "?token=" + encodeURIComponent(token);
    }

    return {
        start: start,
        post: post,
        assetAddress: assetAddress,
        libraryPictureAddress: libraryPictureAddress
    };
})();
