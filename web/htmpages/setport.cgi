<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Port Configuration</title>
<link rel="stylesheet" href="k7q_default.css">
<script>
var portType = <!--#var sspvar_setport_tag_field 9-->;
var speedNames = ["", "10M Half", "10M Full", "100M Half", "100M Full", "1000M Full"];
// The options of the speed selection the port's type allows.
function speedOptions(current) {
  var first = portType == 2 ? 5 : 1, last = portType == 0 ? 4 : 5, h = "";
  for (var v = first; v <= last; v++)
    h += '<option value="' + v + '"' + (v == current ? ' selected' : '') + '>' + speedNames[v] + '</option>';
  document.write(h);
}
function onOff(name, current) {
  document.write('<select name="' + name + '"><option value="0"' + (current == 0 ? ' selected' : '') +
    '>Disable</option><option value="1"' + (current == 1 ? ' selected' : '') + '>Enable</option></select>');
}
</script>
</head>
<body>
<h2>Port Configuration</h2>
<form name="portset" method="post" action="portset.cgi">
<input type="hidden" name="port" value="<!--#var sspvar_setport_tag_field 15 4-->">
<table id="setport" border="1">
<tr><th>Port</th><th>Admin</th><th>Auto Negotiation</th><th>Speed/Duplex</th><th>Flow Control</th><th>LAG Group</th></tr>
<tr><td><!--#var sspvar_setport_tag_field 15--></td>
<td><script>onOff("admin", <!--#var sspvar_setport_tag_field 10-->);</script></td>
<td><script>onOff("autonego", <!--#var sspvar_setport_tag_field 14-->);</script></td>
<td><select name="speed"><script>speedOptions(<!--#var sspvar_setport_tag_field 18-->);</script></select></td>
<td><script>onOff("flow_ctrl", <!--#var sspvar_setport_tag_field 13-->);</script></td>
<td><!--#var sspvar_setport_tag_field 16--></td></tr>
</table>
<p><input type="submit" value="Save Settings"></p>
</form>
<form name="pvidform"><script>
if ("<!--#var sspvar_vlan_tag_info 5-->" == "port-based")
  document.write('<input type="hidden" name="pvid" value="<!--#var sspvar_setport_tag_field 15 4-->">');
</script></form>
</body>
</html>
