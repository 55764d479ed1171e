// A stand-in for the tracing program in the trace dialog's tests. It is started through a link
// at <folder>/Tools/potrace/potrace and reads what to do from "<that path>.mode": "eps" writes a
// fixed EPS (a square of 40 x 40 units, as the real program writes them) to the file after -o,
// "sleep" sleeps for a minute, anything else writes nothing. Each run leaves, beside the link,
// its arguments one per line ("<path>.args"), the access bits of the folder the bitmap lies in
// ("<path>.folder") and a copy of the bitmap ("<path>.bmp").
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const char kSquare[] = "%!PS-Adobe-3.0 EPSF-3.0\n"
                       "%%Creator: fixture tracer\n"
                       "%%BoundingBox: 0 0 40 40\n"
                       "%%EndComments\n"
                       "save\n0.100000 0.100000 scale\n0 setgray\n"
                       "0 0 moveto\n400 0 rlineto\n0 400 rlineto\n-400 0 rlineto\nclosepath\nfill\n"
                       "restore\n%%EOF\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 1)
        return 2;
    const std::string self = argv[0];
    std::string arguments;
    std::string eps;
    for (int i = 1; i < argc; ++i) {
        arguments += std::string(argv[i]) + "\n";
        if (std::string(argv[i]) == "-o" && i + 1 < argc)
            eps = argv[i + 1];
    }
    Write(self + ".args", arguments);
    const std::string bitmap = argc > 1 ? argv[argc - 1] : "";
    struct stat info;
    const std::string folder = bitmap.substr(0, bitmap.rfind('/'));
    if (stat(folder.c_str(), &info) == 0) {
        std::ostringstream mode;
        mode << std::oct << (info.st_mode & 07777);
        Write(self + ".folder", mode.str());
    }
    Write(self + ".bmp", Contents(bitmap));

    std::string mode = Contents(self + ".mode");
    mode = mode.substr(0, mode.find_first_of("\r\n"));
    if (mode == "eps" && !eps.empty())
        Write(eps, kSquare);
    else if (mode == "sleep")
        sleep(60);
    return 0;
}
