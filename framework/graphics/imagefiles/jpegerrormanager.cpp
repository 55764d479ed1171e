// The JPEG library's error manager with an error exit that jumps back instead of ending the process.
#include "framework/graphics/imagefiles/jpegerrormanager.h"

#include <cstdlib>

namespace {

JpegErrorManager* ManagerOf(j_common_ptr info)
{
    // The library record is the manager's first member.
    return reinterpret_cast<JpegErrorManager*>(info->err);
}

[[noreturn]] void JumpBack(j_common_ptr info)
{
    JpegErrorManager* manager = ManagerOf(info);
    if (!manager->quiet)
        (*info->err->output_message)(info);
    std::longjmp(manager->jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    // A file that ends early decodes as grey to the library; here it is a failed read.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        JumpBack(info);
    if (ManagerOf(info)->quiet) {
        if (level < 0)
            info->err->num_warnings++;
        return;
    }
    // The library's own rule: the first warning only, traces by level.
    if (level < 0) {
        if (info->err->num_warnings == 0 || info->err->trace_level >= 3)
            (*info->err->output_message)(info);
        info->err->num_warnings++;
    } else if (info->err->trace_level >= level) {
        (*info->err->output_message)(info);
    }
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& manager, bool quiet)
{
    jpeg_error_mgr* library = jpeg_std_error(&manager.library);
    library->error_exit = JumpBack;
    library->emit_message = EmitMessage;
    manager.quiet = quiet;
    return library;
}

void JpegFail(j_common_ptr info, int messageCode)
{
    info->err->msg_code = messageCode;
    (*info->err->error_exit)(info);
    // The exit jumps away; this only satisfies the compiler should it ever return.
    std::abort();
}
