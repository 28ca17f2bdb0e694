<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
if (parent && parent.panelUpdate) parent.panelUpdate([<!--#var sspvar_panel_tag_status-->]);
</script></head><body></body></html>
